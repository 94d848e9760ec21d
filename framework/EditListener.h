#pragma once

#include <string>

// Told by a text entry field about Enter, and asked before each key, character and whole
// text is accepted. The id is the field's widget id. The field never owns its listener.
class EditListener {
public:
    virtual void EditTextEntered(int /*id*/, const std::string& /*text*/) {}
    virtual bool AllowKey(int /*id*/, int /*key*/) { return true; }
    virtual bool AllowChar(int /*id*/, char /*c*/) { return true; }
    virtual bool AllowText(int /*id*/, const std::string& /*text*/) { return true; }

protected:
    ~EditListener() = default;
};
