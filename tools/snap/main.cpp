// quib-snap: draws QUIB's screens offscreen into PNG files, one per scene.
//   quib-snap --out DIR [--scenes DIR] [--suffix @2x] [--height 680] [SCENE...]
// The device pixel ratio comes from QT_SCALE_FACTOR; tools/snap/snap runs this
// at 1x and 2x with a private HOME. See README.md.
#include "platform/platform.h"
#include "scene_runner.h"
#include "service_pool.h"
#include "snap_platform.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

// Exits with 0 when every chosen scene was written, 2 when --out is missing, and 1 when the folder
// cannot be made, there is nothing to draw or a scene failed.
int main(int argc, char** argv)
{
    // QApplication picks its platform plugin as it is constructed, so the default has to be set
    // first. A QT_QPA_PLATFORM already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("quib-snap"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.setApplicationDescription(QStringLiteral("Draws QUIB's screens into PNG files."));
    const QCommandLineOption out("out", QStringLiteral("Folder for the PNG files."),
                                 QStringLiteral("DIR"));
    const QCommandLineOption scenes("scenes", QStringLiteral("Folder of scene QML files."),
                                    QStringLiteral("DIR"), QStringLiteral(QUIB_SNAP_SCENES));
    const QCommandLineOption suffix("suffix", QStringLiteral("Added to every file name (\"@2x\")."),
                                    QStringLiteral("TEXT"));
    const QCommandLineOption height(
        "height", QStringLiteral("The window's height where a scene sets none (760)."),
        QStringLiteral("PX"), QStringLiteral("760"));
    parser.addOptions({out, scenes, suffix, height});
    parser.addPositionalArgument(QStringLiteral("scene"),
                                 QStringLiteral("Only these scenes (names)."));
    parser.process(application);
    // showHelp() ends the process, so the code below can count on a folder.
    if (!parser.isSet(out)) parser.showHelp(2);

    QDir outDir(parser.value(out));
    if (!outDir.mkpath(QStringLiteral("."))) {
        qWarning("snap: cannot create %s", qPrintable(outDir.path()));
        return 1;
    }
    const QDir sceneDir(parser.value(scenes));
    QStringList files = sceneDir.entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name);
    const QStringList only = parser.positionalArguments();
    if (!only.isEmpty()) {
        // A name is the file name less its last extension: "list" picks list.qml. Names without a
        // file bring only a warning, and the scenes found are still drawn.
        files.removeIf(
            [&](const QString& f) { return !only.contains(QFileInfo(f).completeBaseName()); });
        if (files.size() != only.size())
            qWarning("snap: some named scenes do not exist in %s", qPrintable(sceneDir.path()));
    }
    if (files.isEmpty()) {
        qWarning("snap: no scenes to draw");
        return 1;
    }

    // Registered by address, so they must live until the last scene is done. `images` also goes to
    // each SceneRunner, which watches its downloads to tell when a scene has settled.
    SnapImageNetwork images;
    SnapUrlOpener opener;
    SnapShare share;
    SnapClipboard clipboard;
    Platform::registerShare(&share);
    Platform::registerImageNetwork(&images);
    Platform::registerUrlOpener(&opener);
    Platform::registerClipboard(&clipboard);

    ServicePool services(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/quib-refservice"));
    int failures = 0;
    for (const QString& file : std::as_const(files)) {
        // Every scene starts with an empty stash.
        Settings fresh; // in memory only
        // Registered before run() creates the app, and cleared before `fresh` goes out of scope at
        // the end of the pass, so the registered pointer does not outlive its object.
        Platform::registerSettings(&fresh);
        SceneRunner runner(services, images, outDir, parser.value(suffix));
        runner.setWindowHeight(parser.value(height).toInt());
        // A failed scene is only counted here; the rest are still drawn.
        if (!runner.run(sceneDir.filePath(file))) ++failures;
        Platform::registerSettings(nullptr);
    }
    return failures == 0 ? 0 : 1;
}
