#pragma once

/// A callback as a value: a function with a user-data pointer. The function takes the user data
/// and an argument pointer and answers a long.
class CCallbackLink {
public:
    using Function = long (*)(void* userData, void* argument);

    CCallbackLink() = default;
    CCallbackLink(void* userData, Function function) : m_userData(userData), m_function(function) {}

    /// Calls the function; 0 when none is set.
    long Call(void* argument) const
    {
        return m_function != nullptr ? m_function(m_userData, argument) : 0;
    }
    bool IsSet() const { return m_function != nullptr; }
    void Clear() { m_function = nullptr; }

private:
    void* m_userData = nullptr;
    Function m_function = nullptr;
};
