#include "platform_services.h"
#include "quib_app.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQuickView>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("quib"));
    application.setOrganizationName(QStringLiteral("quib"));
    application.setQuitOnLastWindowClosed(false);

    SettingsPreferences preferences;
    DiskCacheImageNetwork images;
    DesktopUrlOpener opener;
    MailtoShare share;
    SystemClipboard clipboard;
    Platform::registerPreferences(&preferences);
    Platform::registerImageNetwork(&images);
    Platform::registerUrlOpener(&opener);
    Platform::registerShare(&share);
    Platform::registerClipboard(&clipboard);

    QuibApp app;
    QQuickView view;
    QuibApp::initQml(view.engine());
    view.setTitle(QStringLiteral("QUIB"));
    view.setColor(Qt::black);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setMinimumSize(QSize(360, 680));
    view.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&app)}});
    view.setSource(QuibApp::rootUrl());
    view.resize(420, 760);
    view.show();
    app.start();
    QObject::connect(view.engine(), &QQmlEngine::quit, &application, &QApplication::quit);
    return application.exec();
}
