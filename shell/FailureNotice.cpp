/*
 * Turns repeated failure reports into one message box through a flag that Show sets and Rearm
 * clears.
 */
#include "shell/FailureNotice.h"

#include "platform/win32.h"

CFailureNotice::CFailureNotice() : bShown(false) {}

bool CFailureNotice::Show(const std::string& strText, const char* szCaption) {
    if (bShown) return false;
    // Set before the box opens, because its modal message loop may lead back here.
    bShown = true;
    MessageBoxA(nullptr, strText.c_str(), szCaption, MB_OK);
    return true;
}

void CFailureNotice::Rearm() { bShown = false; }
