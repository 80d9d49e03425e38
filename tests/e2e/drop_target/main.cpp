// A window that takes whatever is dropped on it and writes down what it received,
// as a comment box, a rich-text editor and a file manager would each read it:
//   OUT/formats  every form offered, one a line
//   OUT/text     the plain text
//   OUT/html     the HTML
//   OUT/files    the local files named by the URI list, one a line
//   OUT/entered  written when a drag first enters the window
//   OUT/dropped  written last, once a drop is complete
// Usage: quib-drop-target OUT
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}
} // namespace

class DropTarget : public QWidget {
public:
    explicit DropTarget(QString out) : _out(std::move(out))
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("drop target"));
        resize(300, 300);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        writeFile(_out + "/entered", event->mimeData()->formats().join('\n').toUtf8());
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void dropEvent(QDropEvent* event) override
    {
        const QMimeData* data = event->mimeData();
        writeFile(_out + "/formats", data->formats().join('\n').toUtf8());
        writeFile(_out + "/text", data->text().toUtf8());
        writeFile(_out + "/html", data->html().toUtf8());
        QStringList files;
        for (const QUrl& url : data->urls())
            files << url.toLocalFile();
        writeFile(_out + "/files", files.join('\n').toUtf8());
        event->setDropAction(Qt::CopyAction);
        event->accept();
        writeFile(_out + "/dropped", "yes");
    }

private:
    QString _out;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    DropTarget target(QString::fromLocal8Bit(argv[1]));
    // Without a window manager (the tests' X server) the focus stays where it is
    // put: a target that took it would make QUIB's drop-down window lose it and hide.
    target.setAttribute(Qt::WA_ShowWithoutActivating);
    target.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    target.show();
    return app.exec();
}
