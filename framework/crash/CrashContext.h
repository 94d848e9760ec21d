#pragma once

// What the fatal-signal handler captures about a crash: the exception, the registers of the
// signal context, the raw call stack and the few plain values of the application that the
// crash text needs. Plain data of fixed size, filled without allocating and sent as bytes to
// the crash-report process, which builds the report text from it.

#include <cstdint>

struct CrashFrame {
    uint64_t mFrame = 0;      // canonical frame address (unwinder) or saved frame pointer
    uint64_t mPc = 0;         // the fault address for the first frame, return addresses after
    uint64_t mParams[4] = {}; // the four stack words above the return address
};

struct CrashContext {
    static constexpr uint32_t kMagic = 0x43525348; // "CRSH"
    static constexpr int kMaxFrames = 64;

    uint32_t mMagic = kMagic;
    uint32_t mSize = sizeof(CrashContext);

    int32_t mSignal = 0;
    int32_t mSignalCode = 0;        // si_code
    uint32_t mExceptionCode = 0;    // the Windows exception code that matches the signal
    uint64_t mExceptionAddress = 0; // the faulting instruction
    uint64_t mFaultAddress = 0;     // si_addr: the data address of a memory fault
    uint64_t mThreadId = 0;
    int32_t mProcessId = 0;

    // Registers, in the slots of the report's 32-bit names: mAx holds RAX, and so on.
    uint64_t mAx = 0, mBx = 0, mCx = 0, mDx = 0, mSi = 0, mDi = 0;
    uint64_t mIp = 0, mSp = 0, mBp = 0;
    uint64_t mFlags = 0;
    uint16_t mCs = 0, mSs = 0, mDs = 0, mEs = 0, mFs = 0, mGs = 0;

    // The call stack twice: as the unwinder walked it (with the frames' parameter words), and
    // as the chain of saved frame pointers gives it, for when the unwinder finds nothing.
    int32_t mWalkError = 0; // the unwinder's reason code when it gave no frame
    int32_t mFrameCount = 0;
    CrashFrame mFrames[kMaxFrames];
    int32_t mChainCount = 0;
    CrashFrame mChain[kMaxFrames];

    // The crash server setting in force, for the upload.
    char mServer[256] = {};
    // The player's data folder, where the report goes when the current folder takes no
    // "crash.txt"; empty before the application's start-up names it.
    char mDataFolder[1024] = {};

    // The application's values for its crash text, read as plain fields.
    int32_t mHasApp = 0;
    uint32_t mAppStartTick = 0;
    uint32_t mAppPrimaryThreadId = 0;
    int32_t mAppWindowed = 1;
    int32_t mAppWindowIsWindowed = 1;
    uint32_t mCrashTick = 0; // GetTickCount when the signal came
};
