/*
 * Reads the profiles file into the global slot table, keeps the current player state pointing into
 * that table, and writes the table back. While parsing, StartElement runs as a small state
 * machine: counters and the pointers mSlot, mUniverse and mHog remember where the next element's
 * values belong, and a null pointer means they are skipped. Save passes through KeepDamagedCopy,
 * FormatProfiles and WriteProfilesFile in that order. Because gCurrentPlayerState points into the
 * slot vector, the vector must not be resized while a profile is in use. What depends on the
 * application goes through gHost.
 */
#include "game/shell/ProfileManager.h"

#include "base/Utilities.h"
#include "engine/DebugLog.h"
#include "framework/KivoAppBase.h"
#include "game/shell/ProfileXmlWriter.h"
#include "platform/DiskSync.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ProfileTable gProfileTable;

namespace {

ProfileHost gDefaultHost;
// SetHost puts the default back for null, so the calls through this pointer need no test.
ProfileHost* gHost = &gDefaultHost;
// The file whose reading failed; a copy of it is kept before the first save replaces it.
std::filesystem::path gDamagedFile;
// The host was told that no copy could be kept, so no save of this run can be made.
bool gToldSavingImpossible = false;

void LogLine(const std::string& line) {
    WriteDebugLog(line, true);
    DebugPrint("%s\r\n", line.c_str());
}

void ReportSaveFailure(const std::string& what) {
    LogLine("Profiles not saved: " + what);
}

bool IsUsableSaveFolder(const std::filesystem::path& folder) {
    return !folder.empty() && folder.is_absolute();
}

// Eight hexadecimal digits, either case, as an unsigned word; a word with any other
// character reads as 0.
uint32_t ParseHexWord(const std::string& text, size_t start) {
    uint32_t word = 0;
    for (size_t i = start; i < start + 8; ++i) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return 0;
        // Each digit moves the earlier ones up by four bits, so the first is the highest:
        // "0000001f" gives 1, then 1 * 16 + 15 = 31.
        word = (word << 4) | digit;
    }
    return word;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text, so the loop goes on from done. An interrupted
        // call is tried again, while a result of 0 counts as a failure, so the loop cannot spin
        // without progress.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool ProfileHost::IsScreenSaver() {
    return gKivoApp && gKivoApp->mScreenSaverMode;
}

void ProfileHost::WriteSettings() {
    // With the key held, the settings file is written once, not once a value.
    if (gKivoApp) gKivoApp->FlushSettings();
}

void ProfileHost::SetPlayerName(const std::string& name) {
    mPlayerName = name;
}

std::filesystem::path ProfileHost::GetSaveFolder() {
    return {};
}

void ProfileHost::OnSavingImpossible() {
    LogLine("Profiles cannot be saved in this run: the damaged file could not be kept aside");
}

void ProfileManager::SetHost(ProfileHost* host) {
    gHost = host ? host : &gDefaultHost;
}

ProfileHost* ProfileManager::GetHost() {
    return gHost;
}

ProfileManager::ProfileManager() {
    Read(ProfilesPath());
}

ProfileManager::ProfileManager(const std::filesystem::path& file) {
    Read(file);
}

void ProfileManager::Read(const std::filesystem::path& file) {
    gProfileTable.mSelected = -1;
    // The slots need their full length before parsing, because StartElement keeps a pointer to one
    // of them.
    gProfileTable.mSlots.resize(kSlotCount);
    gProfileTable.mScreensaverMusic = true;
    mRequireComplete = true;
    ParseFile(file.string());
    gToldSavingImpossible = false;
    // An error reported while parsing marks the file as damaged, so the first Save keeps a copy of
    // it. What was read before the error stays in the table.
    gDamagedFile = mReportedError.empty() ? std::filesystem::path() : file;
    // A number outside 0..7 becomes -1, and SelectProfile then leaves no current state.
    if (gProfileTable.mSelected < 0 || gProfileTable.mSelected >= kSlotCount) gProfileTable.mSelected = -1;
    SelectProfile(gProfileTable.mSelected);
}

void ProfileManager::StartElement(const std::string& name) {
    if (!mIgnoredUniverse.empty()) return;
    if (name == "profiles") {
        gProfileTable.mSelected = GetAttributeInt("selected");
        gProfileTable.mScreensaverScene = GetAttribute("screensaver");
        gProfileTable.mScreensaverMusic = GetBoolAttribute("screensaver-music");
    } else if (name == "profile") {
        // Slots are filled by position: the counter starts at -1, so the first profile goes to
        // slot 0, and a ninth gets a null mSlot, which makes its state, cards and universes be
        // skipped.
        ++mProfileCounter;
        const bool inRange = mProfileCounter < kSlotCount &&
                             static_cast<size_t>(mProfileCounter) < gProfileTable.mSlots.size();
        mSlot = inRange ? &gProfileTable.mSlots[static_cast<size_t>(mProfileCounter)] : nullptr;
        mUniverseCounter = -1;
        mUniverse = nullptr;
        mHog = nullptr;
        if (mSlot) mSlot->mName = GetAttribute("name");
    } else if (name == "state") {
        if (!mSlot) return;
        PlayerState& state = mSlot->mState;
        state.mPlayTime.mHours = GetAttributeInt("hours");
        state.mPlayTime.mMinutes = GetAttributeInt("minutes");
        state.mPlayTime.mCentiseconds = GetAttributeInt("centiseconds");
        state.mPlayTime.mStarted = GetBoolAttribute("started") ? 1 : 0;
        state.mBeat = GetBoolAttribute("beat");
        state.mExpert = GetAttributeInt("expert");
        state.mBestTime = GetAttributeInt("best-time");
        state.mWalkthroughPage = GetAttributeInt("walkthrough-page");
        mUniverseCounter = -1;
        mUniverse = nullptr;
        mHog = nullptr;
    } else if (name == "card") {
        if (mSlot) mSlot->mState.mCards.insert(GetAttribute("name"));
    } else if (name == "achievement") {
        if (mSlot) mSlot->mState.mAchievements.insert(GetAttribute("name"));
    } else if (name == "universe") {
        if (!mSlot) return;
        ++mUniverseCounter;
        mUniverse = mUniverseCounter < PlayerState::kUniverseCount
                        ? &mSlot->mState.mUniverses[mUniverseCounter]
                        : nullptr;
        mHog = nullptr;
        if (!mUniverse) {
            // Nothing inside it counts, not even the cards and achievements of its state.
            mIgnoredUniverse = mElement.mSection.empty() ? name : mElement.mSection + "/" + name;
            return;
        }
        mUniverse->mScene = GetAttribute("scene");
        mUniverse->mConstructing = GetAttribute("constructing");
        mUniverse->mHintsUsed = GetAttributeInt("hints-used");
        mUniverse->mHours = GetAttributeInt("hours");
        mUniverse->mMinutes = GetAttributeInt("minutes");
        mUniverse->mCentiseconds = GetAttributeInt("centiseconds");
        mUniverse->mBeat = GetBoolAttribute("beat");
    } else if (name == "listed") {
        // These entries belong to the hog element read last; a new profile, state or universe
        // clears mHog, so they cannot land in an earlier one's.
        if (mHog) mHog->mListed.push_back(GetAttribute("name"));
    } else if (name == "selected") {
        if (mHog) mHog->mSelected.insert(GetAttribute("name"));
    } else if (mUniverse) {
        Universe& universe = *mUniverse;
        if (name == "skipped") {
            universe.mSkipped.push_back(GetAttribute("minigame"));
        } else if (name == "inventory") {
            const std::string& item = GetAttribute("name");
            // Each name once in the order: a repeated element only sets the count again.
            if (std::find(universe.mInventoryOrder.begin(), universe.mInventoryOrder.end(), item) ==
                universe.mInventoryOrder.end())
                universe.mInventoryOrder.push_back(item);
            universe.mInventory[item] = GetAttributeInt("count");
        } else if (name == "construct") {
            universe.mConstructs[GetAttribute("name")] = GetAttributeInt("count");
        } else if (name == "entity-state") {
            universe.mEntityStates[GetAttribute("name")] = {GetAttribute("state"), GetAttributeInt("offset")};
        } else if (name == "map") {
            universe.mMapScenes.insert(GetAttribute("scene"));
        } else if (name == "hog") {
            mHog = &universe.HogProgress(GetAttribute("name"));
            mHog->mStarted = GetBoolAttribute("started");
        } else if (name == "minigame") {
            const std::string& state = GetAttribute("state");
            MinigameProgress& words = universe.mMinigames[GetAttribute("name")];
            // Eight characters make one word and an incomplete last group is dropped: 20
            // characters give 2 words. This also keeps ParseHexWord inside the text.
            words.resize(state.size() / 8);
            for (size_t i = 0; i < words.size(); ++i)
                words[i] = ParseHexWord(state, 8 * i);
        } else if (name == "party") {
            universe.mParty[GetAttribute("name")] = GetAttributeInt("state");
        } else if (name == "cleared") {
            universe.mCleared.insert(GetAttribute("scene"));
        }
    }
}

void ProfileManager::EndElement(const std::string& name) {
    // The section has to match as well as the name, so that a universe nested inside the ignored
    // one does not end the skipping early.
    if (name == "universe" && mElement.mSection == mIgnoredUniverse) mIgnoredUniverse.clear();
}

std::filesystem::path ProfileManager::ProfilesPath() {
    return gHost->GetSaveFolder() / "profiles.xml";
}

std::filesystem::path ProfileManager::ProfileFolder(int index) {
    if (index < 0 || index >= kSlotCount) return {};
    const std::filesystem::path saveFolder = gHost->GetSaveFolder();
    // A relative folder would be made wherever the working folder happens to be.
    if (!IsUsableSaveFolder(saveFolder)) {
        LogLine("Profile folder not made: the save folder \"" + saveFolder.string() +
                "\" is not an absolute path");
        return {};
    }
    const std::filesystem::path folder = saveFolder / std::to_string(index);
    std::error_code error;
    // An existing folder is no error here. The error_code form does not throw for a folder that
    // cannot be made, and the path is returned either way.
    std::filesystem::create_directories(folder, error);
    return folder;
}

PlayerState* ProfileManager::CurrentPlayerState() {
    const int selected = gProfileTable.mSelected;
    if (selected < 0 || static_cast<size_t>(selected) >= gProfileTable.mSlots.size()) return nullptr;
    return &gProfileTable.mSlots[static_cast<size_t>(selected)].mState;
}

void ProfileManager::SelectProfile(int index) {
    gProfileTable.mSelected = index;
    gCurrentPlayerState = CurrentPlayerState();
    // With no slot selected the host keeps the name it had. gCurrentUniverse is not changed here;
    // PlayerState::SelectUniverse sets it.
    if (gCurrentPlayerState) gHost->SetPlayerName(gProfileTable.mSlots[static_cast<size_t>(index)].mName);
}

void ProfileManager::DeleteProfileFolder(int index) {
    // Only below an absolute save folder: a relative one would resolve against whatever the
    // working folder is.
    const std::filesystem::path saveFolder = gHost->GetSaveFolder();
    if (!IsUsableSaveFolder(saveFolder) || index < 0 || index >= kSlotCount) return;
    const std::filesystem::path folder = saveFolder / std::to_string(index);
    std::error_code error;
    // A link is never followed, and a folder that is not there is not made to be deleted.
    if (std::filesystem::symlink_status(folder, error).type() != std::filesystem::file_type::directory)
        return;
    DeleteFolderTree(folder.string());
}

void ProfileManager::RenameProfile(int index, const std::string& name) {
    if (index < 0 || static_cast<size_t>(index) >= gProfileTable.mSlots.size()) return;
    ProfileSlot& slot = gProfileTable.mSlots[static_cast<size_t>(index)];
    // An unchanged name must stop here, because the steps below throw away the slot's folder and
    // progress.
    if (slot.mName == name) return;
    // The folder is named by the slot's index, not by the player, so a new player would otherwise
    // inherit the old one's files.
    DeleteProfileFolder(index);
    slot.mName = name;
    // Assigned in place, so the current state and universe pointers stay valid.
    slot.mState = PlayerState();
    if (index == gProfileTable.mSelected) gHost->SetPlayerName(name);
}

void ProfileManager::RenameProfileChecked(int index, const std::string& name) {
    if (index < 0 || static_cast<size_t>(index) >= gProfileTable.mSlots.size()) return;
    RenameProfile(index, name);
}

void ProfileManager::UseFirstEmptySlot(const std::string& name) {
    std::vector<ProfileSlot>& slots = gProfileTable.mSlots;
    if (slots.empty()) return;
    // The last slot is the fallback: with all eight named, index stays 7 and that profile gives
    // way to the new name.
    size_t index = slots.size() - 1;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].mName.empty()) {
            index = i;
            break;
        }
    }
    // Selecting first lets RenameProfile see the slot as the current one and pass the new name to
    // the host.
    SelectProfile(static_cast<int>(index));
    RenameProfile(static_cast<int>(index), name);
}

void ProfileManager::ClearProfiles() {
    // Both pointers lead into the slots, so they are dropped before the slots go. mSelected keeps
    // its number, but CurrentPlayerState finds it beyond the empty list and returns null. With no
    // slots Save writes nothing, so the file on the disk stays.
    gCurrentPlayerState = nullptr;
    gCurrentUniverse = nullptr;
    gProfileTable.mSlots.clear();
}

std::string ProfileManager::FormatProfiles() {
    std::string text;
    ProfileXmlWriter xml(text);
    xml.Open("profiles");
    xml.Int("selected", gProfileTable.mSelected);
    xml.Text("screensaver", gProfileTable.mScreensaverScene);
    xml.Flag("screensaver-music", gProfileTable.mScreensaverMusic);
    xml.EndStart();
    // Free slots are written too, with an empty name, because the reader numbers profiles by
    // position; leaving one out would move the later ones down.
    for (const ProfileSlot& slot : gProfileTable.mSlots) {
        xml.Open("profile");
        xml.Text("name", slot.mName);
        xml.EndStart();
        slot.mState.ToXml(text);
        xml.Close("profile");
        text += '\n';
    }
    xml.Close("profiles");
    return text;
}

bool ProfileManager::KeepDamagedCopy() {
    if (gDamagedFile.empty()) return true;
    std::error_code error;
    if (!std::filesystem::exists(gDamagedFile, error)) {
        gDamagedFile.clear();
        return true;
    }
    for (int n = 1; n <= 99; ++n) {
        std::filesystem::path copy = gDamagedFile;
        // The first try is ".bad", the second ".bad.2", and so on to ".bad.99"; a name already
        // taken leads to the next. If none works, gDamagedFile stays set, so Save refuses to write
        // and the next Save tries again.
        copy += n == 1 ? std::string(".bad") : ".bad." + std::to_string(n);
        // A hard link keeps the bytes without copying them and never replaces an existing
        // copy; a copy does the same where links are not possible.
        if (link(gDamagedFile.c_str(), copy.c_str()) == 0 ||
            (errno != EEXIST && std::filesystem::copy_file(gDamagedFile, copy, error))) {
            gDamagedFile.clear();
            return true;
        }
    }
    return false;
}

bool ProfileManager::WriteProfilesFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temp = path;
    temp += ".tmp";
    // O_TRUNC clears what an interrupted save may have left, and O_NOFOLLOW makes the open fail
    // when the temporary name is a link, so the text is not written through it into another file.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        ReportSaveFailure(temp.string() + ": " + std::strerror(errno));
        return false;
    }
    // The bytes are flushed before the rename below; otherwise a power loss could leave the new
    // name on the disk without its contents.
    bool ok = WriteAll(fd, text) && DiskSync::File(fd);
    // errno is taken at once, since close and unlink may change it before the message is made. An
    // error from close counts only when nothing failed earlier, so the first cause is the one
    // reported.
    int failure = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    // The rename replaces the old file in one step: a crash or a power loss leaves either the
    // old profiles or the new ones, never a part of them.
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        ReportSaveFailure(path.string() + ": " + std::strerror(failure));
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int folder = open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so the outcome of this flush does not change the result.
    if (folder >= 0) {
        DiskSync::File(folder);
        close(folder);
    }
    return true;
}

bool ProfileManager::Save() {
    // These cases count as success and come before any writing, so the settings are not flushed
    // either.
    if (gProfileTable.mSlots.empty() || gHost->IsScreenSaver()) return true;
    if (gCurrentUniverse && gCurrentUniverse->mScene == "main_menu") return true;
    // The settings do not depend on the save folder, so they are written even when the checks
    // below stop the profiles.
    gHost->WriteSettings();

    const std::filesystem::path folder = gHost->GetSaveFolder();
    if (!IsUsableSaveFolder(folder)) {
        ReportSaveFailure("the save folder \"" + folder.string() + "\" is not an absolute path");
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path file = folder / "profiles.xml";
    // This must come before WriteProfilesFile, whose rename would replace the damaged file. Each
    // refused save is logged, but the host is told only the first time.
    if (!KeepDamagedCopy()) {
        ReportSaveFailure("no copy could be kept of the damaged " + gDamagedFile.string());
        if (!gToldSavingImpossible) {
            gToldSavingImpossible = true;
            gHost->OnSavingImpossible();
        }
        return false;
    }
    return WriteProfilesFile(file, FormatProfiles());
}
