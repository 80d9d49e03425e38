import QtQuick
import Quib

// Placeholder until this screen is built.
Item {
    CaptionText { anchors.centerIn: parent; text: "StashScreen"; color: Theme.white }
}
