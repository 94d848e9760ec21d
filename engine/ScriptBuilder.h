#pragma once

// Builds script command trees from XML element starts and ends, for the readers of the
// script library and of the game's minigame scripts. Each open element has a frame: the
// list its child commands go to, or none for an element standing outside any script (it is
// ignored together with everything inside it). A script opened here is kept aside until its
// element ends and is then handed to the reader's store, so a script of the same name
// nested inside it can never replace commands that are still being filled.

#include "engine/Script.h"

#include <list>
#include <map>
#include <string>
#include <vector>

class ScriptBuilder {
public:
    using Store = void (*)(Script&& script, void* context);
    ScriptBuilder(Store store, void* context) : mStore(store), mContext(context) {}
    ~ScriptBuilder();
    ScriptBuilder(const ScriptBuilder&) = delete;
    ScriptBuilder& operator=(const ScriptBuilder&) = delete;

    // A new script of that name; its top-level commands follow.
    Script& OpenScript(const std::string& name);
    // A command in the list on top, with "if" and "unless" moved out of the attributes; null
    // (and the element ignored) outside any script.
    ScriptCommand* OpenCommand(const std::string& word, const std::map<std::string, std::string>& attributes);
    // The element's end: a script whose element ends goes to the store.
    void Close();
    // Ends every open element, as a file cut short must.
    void CloseAll();

    // Where the next command goes; null outside any script.
    std::vector<ScriptCommand>* TopList() const;
    // The command whose element encloses the current position; null when there is none.
    ScriptCommand* EnclosingCommand() const;
    bool Empty() const { return mStack.empty(); }

private:
    struct Frame {
        std::vector<ScriptCommand>* mList = nullptr;
        Script* mScript = nullptr;
    };

    Store mStore;
    void* mContext;
    std::vector<Frame> mStack;
    std::list<Script> mOpenScripts; // stable addresses for the frames
};
