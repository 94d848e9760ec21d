// The hidden-object screens' picker and find lists over random definitions and progress. The
// input is a "hiddenobject.xml" up to its first zero byte, then lines that set the stage:
//   hog-items N | rows N | seed N | listed INSTANCE NAME | found INSTANCE NAME
// ("hog-items" and "rows" are the constants of that name, "seed" the shuffle's draws). For
// every instance in file order the picker runs on a first visit, then both find lists are made
// from its progress and told of a find for every key the picture has (and one it lacks), and
// of every item done. Whatever the values, groups, counts and names: no crash, no hang, a list
// that is complete exactly when nothing remains, and never more done than listed.
#include "engine/Constants.h"
#include "framework/Widget.h"
#include "game/scenes/HiddenObjectItemList.h"
#include "game/scenes/HiddenObjectPicker.h"
#include "game/scenes/HiddenObjectTypeList.h"
#include "game/scenes/HiddenObjectValues.h"
#include "game/scenes/ShuffleGenerator.h"
#include "game/shell/HiddenObjectStats.h"
#include "game/shell/Universe.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

class SeededGenerator : public ShuffleGenerator {
public:
    int Draw() override {
        mState = mState * 1103515245u + 12345u;
        return static_cast<int>(mState >> 16) & kMax;
    }
    std::uint32_t mState = 1;
};

std::string MakeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string path =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/brindlewick-hog-fuzz-" + std::to_string(getpid());
    std::filesystem::create_directories(path + "/properties");
    return path;
}

const std::string& Folder();

void RemoveFolder() {
    std::error_code error;
    std::filesystem::remove_all(Folder(), error);
}

const std::string& Folder() {
    static const std::string folder = MakeFolder();
    static const bool removed = std::atexit(RemoveFolder) == 0;
    (void)removed;
    return folder;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

// A list's rows leave it when it goes, to be freed by the application's deferred deletes;
// without an application that is left to whoever made them, so the harness frees them here
// and long runs keep their memory flat.
void FreeChildren(Widget& parent) {
    while (!parent.mChildren.empty()) {
        Widget* child = parent.mChildren.front();
        FreeChildren(*child);
        child->RemoveKeepAlive();
        delete child;
    }
}

// Every find list built from the progress, driven to its end; bound is the most items it may
// wait for (two objects of one listed name are two).
void DriveList(HiddenObjectList& list, const HiddenObjectSceneRecord& picture, size_t bound) {
    for (const HiddenObjectRecord& object : picture.mObjects)
        list.ItemFound(HiddenObjectKey(object));
    list.ItemFound("no such key");
    list.ItemFound("");
    // A list is complete exactly when its done items have used up what remained.
    size_t done = 0;
    while (!list.IsComplete()) {
        Check(done <= bound);
        const bool last = list.ItemDone();
        ++done;
        Check(last == list.IsComplete());
    }
    Check(list.ItemDone());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string start = std::filesystem::current_path().string();
    static SeededGenerator generator;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    {
        std::ofstream out(Folder() + "/properties/hiddenobject.xml", std::ios::binary | std::ios::trunc);
        out << input.substr(0, cut);
    }
    std::filesystem::current_path(Folder());
    ClearHiddenObjectScenes();
    {
        // A malformed file reports on standard error and keeps what came before the fault.
        HiddenObjectStats hiddenObjects(false);
    }

    Universe universe;
    gCurrentUniverse = &universe;
    gIntConstants.erase("hog-items");
    gIntConstants.erase("list-item-rows");
    generator.mState = 1;
    SetShuffleGenerator(&generator);
    std::istringstream lines(cut == std::string::npos ? std::string() : input.substr(cut + 1));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word, first, second;
        words >> word >> first >> second;
        if (word == "hog-items") gIntConstants["hog-items"] = std::atoi(first.c_str());
        if (word == "rows") gIntConstants["list-item-rows"] = std::atoi(first.c_str());
        if (word == "seed")
            generator.mState = static_cast<std::uint32_t>(std::strtoul(first.c_str(), nullptr, 10));
        if (word == "listed") universe.HogProgress(first).mListed.push_back(second);
        if (word == "found") universe.HogProgress(first).mSelected.insert(second);
    }

    for (const HiddenObjectSceneRecord& picture : gHiddenObjectDefinitions) {
        for (const HiddenObjectInstance& instance : picture.mInstances) {
            const bool firstVisit = universe.mHogs.count(instance.mName) == 0;
            Check(PickHiddenObjects(instance, universe) == firstVisit);
            const size_t listed = universe.HogProgress(instance.mName).mListed.size();
            const size_t bound = listed + picture.mObjects.size();
            {
                HiddenObjectItemList items(instance);
                Check(static_cast<size_t>(items.GetRemaining()) <= listed);
                for (size_t row = 0; row <= items.GetRows().size(); ++row)
                    items.GetRowText(row);
                DriveList(items, picture, bound);
                FreeChildren(items);
            }
            {
                HiddenObjectTypeList countdown(instance);
                Check(countdown.GetRemaining() >= 0);
                DriveList(countdown, picture, bound);
                Check(countdown.GetShownCount() >= 0);
                FreeChildren(countdown);
            }
        }
    }

    SetShuffleGenerator(nullptr);
    gCurrentUniverse = nullptr;
    gIntConstants.erase("hog-items");
    gIntConstants.erase("list-item-rows");
    ClearHiddenObjectScenes();
    std::filesystem::current_path(start);
    return 0;
}
