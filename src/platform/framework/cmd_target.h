#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class CCmdUI;
class CCmdTarget;

using WPARAM = std::uintptr_t;

/// What OnCmdMsg is asked: run the command, or fill the CCmdUI passed as `extra`.
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;

/// Passed to OnCmdMsg with CN_COMMAND to ask only whether some target handles the command:
/// the handling target is recorded and nothing runs.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
};

/// An object that commands are routed to. Each target answers the commands it has handlers
/// for and passes the rest along its chain (view → document → template; child frame → its
/// view → itself → the application; the main frame → its active child → itself).
///
/// Handlers are registered per object (AddCommand, AddUpdate) or kept in a class's own static
/// table (CCommandMapEntry with DispatchCommandMap from an OnCmdMsg override).
class CCmdTarget {
public:
    CCmdTarget();
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget();

    /// CN_COMMAND runs the command's handler (with `handlerInfo`, only records who would run
    /// it); CN_UPDATE_COMMAND_UI runs its update handler on the CCmdUI in `extra`. TRUE when
    /// this target or one further along its chain answered. The base answers from the
    /// registered handlers.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);

    /// A command handler; the command's id is passed for ranges.
    using CommandHandler = std::function<void(UINT id)>;
    using UpdateHandler = std::function<void(CCmdUI& ui)>;

    void AddCommand(UINT id, std::function<void()> handler);
    void AddCommandRange(UINT first, UINT last, CommandHandler handler);
    void AddUpdate(UINT id, UpdateHandler handler);
    void AddUpdateRange(UINT first, UINT last, UpdateHandler handler);

    /// The WM_COMMAND parameter of the command being run (0 outside a command): its high word
    /// carries extra data some commands send along (a colour index from a palette).
    static WPARAM GetCommandParam();
    static UINT GetCommandHighWord()
    {
        return static_cast<UINT>((GetCommandParam() >> 16) & 0xFFFF);
    }

    /// Puts up the wait cursor until the matching EndWaitCursor; pairs nest with each other and
    /// with CWaitCursor.
    void BeginWaitCursor();
    void EndWaitCursor();

    /// Sets the parameter GetCommandParam answers while it lives.
    class CCommandScope {
    public:
        explicit CCommandScope(WPARAM param);
        CCommandScope(const CCommandScope&) = delete;
        CCommandScope& operator=(const CCommandScope&) = delete;
        ~CCommandScope();

    private:
        WPARAM m_Previous;
    };

private:
    struct CEntry {
        UINT first = 0;
        UINT last = 0;
        CommandHandler run;
        UpdateHandler update;
    };

    std::vector<CEntry> m_Handlers;
};

/// One line of a class's static command table: the ids it covers, the command handler (plain
/// or taking the id) and the update handler; any of the handlers may be null.
template <class T>
struct CCommandMapEntry {
    UINT first = 0;
    UINT last = 0;
    void (T::*run)() = nullptr;
    void (T::*runId)(UINT) = nullptr;
    void (T::*update)(CCmdUI&) = nullptr;
};

BOOL CallUpdateHandler(CCmdUI& ui, const std::function<void(CCmdUI&)>& handler);

/// Answers OnCmdMsg from a static table: TRUE when a line covers the id for the asked kind (a
/// command handler for CN_COMMAND, an update handler for CN_UPDATE_COMMAND_UI).
template <class T>
BOOL DispatchCommandMap(T* target, std::span<const CCommandMapEntry<T>> map, UINT id, int code,
                        void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    for (const CCommandMapEntry<T>& entry : map) {
        if (id < entry.first || id > entry.last)
            continue;
        if (code == CN_UPDATE_COMMAND_UI) {
            if (!entry.update || !extra)
                continue;
            return CallUpdateHandler(*static_cast<CCmdUI*>(extra),
                                     [&](CCmdUI& ui) { (target->*entry.update)(ui); });
        }
        if (code != CN_COMMAND || (!entry.run && !entry.runId))
            continue;
        if (handlerInfo) {
            handlerInfo->pTarget = target;
            return TRUE;
        }
        if (entry.run)
            (target->*entry.run)();
        else
            (target->*entry.runId)(id);
        return TRUE;
    }
    return FALSE;
}
