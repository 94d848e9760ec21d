#pragma once

// The character source of the text-file readers (XMLParser, DescParser): opens a file
// through the pack layer, tells single-byte, UTF-8 and UTF-16 text apart by the file's
// first bytes, and hands out one 16-bit character at a time. Keeps the line number and the
// last error for the readers' messages, and a push-back stack for characters a reader has
// looked ahead at. Never throws: errors set the failed flag and the error text.
//
// One object is used by one thread at a time; separate objects may run on separate threads.

#include <string>
#include <vector>

struct PakFileHandle;

class EncodingParser {
public:
    EncodingParser();
    virtual ~EncodingParser();
    EncodingParser(const EncodingParser&) = delete;
    EncodingParser& operator=(const EncodingParser&) = delete;

    // Line number 1, failed and error text cleared, a leading byte-order signature expected
    // again. The push-back stack and the file position stay.
    virtual void Reset();

    // Opens the file ("rb" through the pack layer) and chooses the decoder. On failure the
    // line number becomes 0 and the error is "Unable to open file " + path.
    bool OpenFile(const std::string& path);

    // The next character; false at the end of the input or on an error (HasFailed tells).
    bool GetChar(char16_t* c);
    // The next GetChar returns c (last pushed, first returned).
    void PutChar(char16_t c);

    void SetError(const std::string& text);
    // The error of a construct that began on an earlier line: that line is the one reported.
    void SetErrorAtLine(const std::string& text, int line);
    bool HasFailed() const { return mFailed; }
    std::string GetErrorText() const { return mErrorText; }
    int GetCurrentLineNum() const { return mLineNumber; }
    std::string GetFileName() const { return mFileName; }

private:
    // A decoder reads one character: true with c, or false with illegal telling an illegal
    // sequence from the end of the file.
    typedef bool (EncodingParser::*Decoder)(char16_t* c, bool* illegal);

    bool ReadByte(unsigned char* b);
    bool GetAsciiChar(char16_t* c, bool* illegal);
    bool GetUTF8Char(char16_t* c, bool* illegal);
    bool GetUTF16Char(char16_t* c, bool* illegal);

    std::string mFileName;
    std::string mErrorText;
    int mLineNumber = 1;
    PakFileHandle* mFile = nullptr; // owned; closed by the destructor
    bool mFailed = false;
    std::vector<char16_t> mBufferedText;
    Decoder mGetCharFunc = &EncodingParser::GetUTF8Char;
    bool mFirstChar = true; // a leading signature may still be dropped
    bool mByteSwap = false; // UTF-16 only: the file is big-endian
};

// The text readers store characters in the program's 8-bit text, which is Windows-1252:
// U+0000..U+00FF map to their byte (so single-byte files come through unchanged), the 27
// characters 1252 places at 0x80..0x9F (the euro sign, curly quotes, dashes, ...) to theirs,
// every other character to '?'.
char CharToCodePage(char16_t c);
