// A failure the player is told about in a message box once, rather than on
// every frame that meets it again: a modal box that came back each frame
// would leave the player no way to go on.
#pragma once

#include <string>

class CFailureNotice {
public:
    CFailureNotice();

    // Shows the box (no owner, OK button) unless this notice has shown one
    // since it was made or last re-armed. True when the box was shown.
    bool Show(const std::string& strText, const char* szCaption);
    // The next Show comes up again.
    void Rearm();

    bool bShown;
};
