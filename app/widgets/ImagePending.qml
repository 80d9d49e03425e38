import QtQuick
import Quib

// Shown while a picture loads: the small grey ring, centred.
Item {
    Spinner { anchors.centerIn: parent; size: 22; strokeWidth: 2; color: Theme.idleBorder }
}
