/*
 * Looks up the platform's haptics anew on each call and forwards to it.
 */
#include "haptic_feedback.h"

#include "platform/platform.h"

void HapticFeedback::mediumImpact()
{
    if (Haptics* haptics = Platform::haptics()) haptics->mediumImpact();
}
