#pragma once

// The crash windows drawn by the program itself on an SDL window surface, with FreeType text
// in the faces the windows ask for (fontconfig picks their nearest installed match): read-only
// and editable multi-line text fields that wrap, scroll and (editable) take typing and paste,
// and push buttons, at the positions and client sizes the windows are laid out with. Used in
// the crash-report process only, on its main thread.

#include "platform/win32/CrashWindows.h"

#include <memory>

class SdlCrashWindows : public CrashWindows {
public:
    SdlCrashWindows();
    ~SdlCrashWindows() override;

    // SDL video and the fonts are usable.
    bool Ready() const;

    Choice RunCrashWindow(const std::string& header, const std::string& report, bool showSend,
                          bool sendEnabled) override;
    Choice RunDetailsWindow(const std::string& header, bool continueEnabled, int maxLength,
                            std::string* userText) override;
    void RunProgressWindow(const PollFunction& poll, const std::function<std::string(int)>& text,
                           const std::function<void()>& abort) override;
    bool AskRetry(const std::string& text) override;

    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
};
