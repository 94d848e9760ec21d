#pragma once

// The crash reporter's three windows, behind a small interface: the crash window with the
// report, the details window where the user describes what happened, and the progress
// window of the upload. They are plain windows of their own, not widgets, since the
// crashed program's renderer and loop cannot be trusted. CrashReporter drives them; tests
// drive the flow through a scripted implementation.

#include <functional>
#include <memory>
#include <string>

class CrashWindows {
public:
    enum Choice { kClose, kSendReport, kContinue, kAbort };

    // What the progress window's 20 ms timer does: false ends the window.
    using PollFunction = std::function<bool()>;

    virtual ~CrashWindows() = default;

    // "Fatal Error!": the header text, the report, and either "Send Report" (greyed when
    // sendEnabled is false) with "Close Now", or "Close Now" alone. kSendReport or kClose.
    virtual Choice RunCrashWindow(const std::string& header, const std::string& report, bool showSend,
                                  bool sendEnabled) = 0;
    // "Error Details": an empty editable text with the focus; kContinue (the text in
    // *userText, at most maxLength characters) or kAbort.
    virtual Choice RunDetailsWindow(const std::string& header, bool continueEnabled, int maxLength,
                                    std::string* userText) = 0;
    // "Submitting Report": calls poll every 20 ms and asks text for its label every 1000 ms
    // (with a count that goes up by one each time), until poll answers false. The "Abort"
    // button, or closing the window, calls abort (the poll then sees the stop).
    virtual void RunProgressWindow(const PollFunction& poll, const std::function<std::string(int)>& text,
                                   const std::function<void()>& abort) = 0;
    // "Connection Failed" with Retry and Cancel: true for Retry.
    virtual bool AskRetry(const std::string& text) = 0;
    // The real windows; on a machine without a display they write their texts to standard
    // error and answer "Close Now", so nothing waits for a user who is not there.
    static std::unique_ptr<CrashWindows> Create();
};
