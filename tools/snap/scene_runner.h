#pragma once

#include <QDir>
#include <QObject>
#include <QString>

class ServicePool;
class SnapImageNetwork;
class QQuickWindow;

// Draws one scene: a fresh root (QuibApp + Main.qml) against the scene's service,
// driven into its state by the scene file, grabbed once its pictures have loaded.
class SceneRunner : public QObject {
    Q_OBJECT
public:
    SceneRunner(ServicePool& services, SnapImageNetwork& images, QDir out, QString suffix,
                QObject* parent = nullptr);

    // Writes <out>/<scene name><suffix>.png. Returns false when the scene could not
    // be drawn at all (a picture that never settled is drawn anyway, with a warning).
    bool run(const QString& sceneFile);
    // The window's height for scenes that do not set their own (760 by default).
    void setWindowHeight(int height) { _windowHeight = height; }

private:
    bool _settled(QQuickWindow* window, QObject* scene) const;
    ServicePool& _services;
    SnapImageNetwork& _images;
    QDir _out;
    QString _suffix;
    int _windowHeight = 760;
};
