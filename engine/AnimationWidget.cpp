/*
 * Places a scripted widget and takes it out of the tree at the script's end on request.
 */
#include "engine/AnimationWidget.h"

AnimationWidget::AnimationWidget(const std::string& scriptName, int x, int y, int value)
    : Animation(scriptName), mValue(value) {
    MoveTo(static_cast<float>(x), static_cast<float>(y), kKeep, 0.0f, 0.0f, 0.0f, false, 0.0f);
    // Entered by name only, so RemoveScriptObjects does not remove the host itself.
    mObjects["self"] = this;
}

void AnimationWidget::OnScriptFinished() {
    if (mRemoveWhenFinished) Remove();
}
