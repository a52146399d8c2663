// Checkpoints of a game process, as rr keeps them: a fork of the game made
// while it waits, paused, for its next order, asleep until its parent
// restores it. A restore forks the checkpoint once more, so one checkpoint
// serves any number of restores; the copy talks to the parent through pipes
// of its own, put at the descriptors the game used, and writes on at the ends
// of its files (the parent cuts those back to their lengths at the frame).
// Checkpoints and restored games are the parent's own children (it is their
// subreaper), and a checkpoint whose parent is gone exits: its channel closes
// and the parent's death kills it.
#pragma once

#include "platform/game_process.h"

#include <cstdint>
#include <string>
#include <string_view>

// The game process's side, at its parent's order, between two orders.
enum class GameFork {
    game,     // this is the game, going on; the checkpoint is on its way to the parent
    restored, // this is a copy of the checkpoint, restored: orders read before are stale
    failed,   // no checkpoint was made
};
GameFork game_fork_checkpoint();
// Called in a new game process that takes orders (game_process_start_with_orders):
// its descriptors, and the parent's process id.
void game_fork_note_self(int to_parent, int from_parent, int forks, int parent_pid);

// The parent's side. A checkpoint is its process and the channel it waits on.
struct GameCheckpoint {
    int pid = -1;
    int channel = -1;
};

// Takes the checkpoint the game process has just made (it said so) from
// that process's fork channel; false when none came.
bool game_checkpoint_take(GameProcess& game, GameCheckpoint& checkpoint);
// Starts a game process that is a copy of the checkpoint, which stays as it
// was; false, with the reason, when none started.
bool game_checkpoint_restore(const GameCheckpoint& checkpoint, GameProcess& process,
                             std::string& error);
// Ends the checkpoint and reaps it. Harmless on one already dropped.
void game_checkpoint_drop(GameCheckpoint& checkpoint);

// A process's real memory as the system accounts it: its proportional share
// of the pages it maps, and the pages only it has written. Zeros when the
// system does not say.
struct ProcessMemory {
    std::uint64_t pss_bytes = 0;
    std::uint64_t private_dirty_bytes = 0;
};
ProcessMemory process_memory(int pid);

// Makes the plain file at path hold bytes, when it holds their start or
// starts with them (a file only ever added to, by the plugin or by a game
// that had not written all it had yet): cut back to their length, or the
// rest written on. Through a descriptor opened without following a link; a
// link, a file linked elsewhere or anything but a plain file is left alone
// (false).
bool put_file_back(const std::string& path, std::string_view bytes);
