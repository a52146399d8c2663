/*
 * Decides whether a condition holds and, when it does not, words what was there instead. Both
 * public functions switch on the condition's kind and draw on the same sources: the last frame's
 * texts as menu_seen and hud_seen read them, the world's entities, and the log text gathered in
 * RunWatch. holds answers the plain question, and condition_holds applies "not" on top and moves
 * the log cursor, the one piece of state changed here. A new kind needs a case in both switches.
 */
#include "scenario/conditions.h"

#include "game/world_queries.h"

namespace {

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

// The entity and whether it is still in the world.
const Entity* entity(RunWatch& watch, int handle) {
    // Handle 0 stands for none, so a subject that was never created gives the same null as one
    // that has left the world.
    return handle == 0 ? nullptr : live_entity(*watch.world, handle);
}

// The vehicle the player sits in, if it is still in the world.
const Entity* player_vehicle(const World& world) {
    const int vehicle = player_ped(world).vehicle;
    return vehicle == 0 ? nullptr : live_entity(world, vehicle);
}

std::string model_text(const World& world, std::uint32_t hash) {
    const std::string name = model_name(world, hash);
    return !name.empty() ? name : std::string("an unknown model");
}

// Counts the run's partners that are in the world, not dead and not released. Handles of partners
// that are gone stay harmlessly in the list, as the lookup gives null for them.
int live_partners(RunWatch& watch) {
    int count = 0;
    for (int handle : watch.partners) {
        const Entity* ped = entity(watch, handle);
        if (ped != nullptr && !ped->dead && !ped->released) {
            ++count;
        }
    }
    return count;
}

// The whole text must be equal; a part of a drawn text does not count.
bool text_on_screen(const FrameDrawing& frame, const std::string& text) {
    for (const TextCommand& drawn : frame.texts) {
        if (drawn.text == text) {
            return true;
        }
    }
    return false;
}

// Shown and, when a text is given, reading that text.
bool line_matches(bool shown, const std::string& text, const Condition& condition) {
    // Without a text, being shown is enough; with one, it must be equal in full.
    return shown && (!condition.has_text || text == condition.text);
}

// Answers the condition without its "not" and changes nothing in watch, so condition_holds can do
// both afterwards.
bool holds(const Condition& condition, RunWatch& watch, const FrameDrawing& frame) {
    using Kind = Condition::Kind;
    const World& world = *watch.world;
    switch (condition.kind) {
    case Kind::log:
        // Looks only past the previous match, so text that an earlier condition has already found
        // does not count again.
        return watch.log.find(condition.text, watch.log_cursor) != std::string::npos;
    case Kind::menu: {
        // Title and row are each compared only if given, so a bare menu holds for any menu on
        // screen.
        const MenuSeen menu = menu_seen(frame);
        return menu.shown && (!condition.has_text || menu.title == condition.text) &&
               (condition.row.empty() || menu.highlighted == condition.row);
    }
    case Kind::highlight: {
        const MenuSeen menu = menu_seen(frame);
        return menu.shown && menu.highlighted == condition.text;
    }
    case Kind::status: {
        const HudSeen hud = hud_seen(frame);
        return line_matches(hud.status, hud.status_text, condition);
    }
    case Kind::banner: {
        const HudSeen hud = hud_seen(frame);
        return line_matches(hud.banner, hud.banner_text, condition);
    }
    case Kind::notification: {
        const HudSeen hud = hud_seen(frame);
        return line_matches(hud.notification, hud.notification_text, condition);
    }
    case Kind::text:
        return text_on_screen(frame, condition.text);
    case Kind::wanted:
        return shown_wanted_level(world) == condition.number;
    case Kind::player_dead:
        return player_ped(world).dead;
    case Kind::player_alive:
        return !player_ped(world).dead;
    case Kind::player_model:
        // An entity keeps only its model's hash, so the name from the scenario is hashed for the
        // comparison.
        return player_ped(world).model == joaat(condition.text.c_str());
    case Kind::player_vehicle: {
        const Entity* vehicle = player_vehicle(world);
        return vehicle != nullptr &&
               (!condition.has_text || vehicle->model == joaat(condition.text.c_str()));
    }
    case Kind::partners:
        return live_partners(watch) == condition.number;
    case Kind::subject_alive: {
        // Needs the entity in the world as well as alive. "subject alive" and "subject dead" are
        // therefore not opposites: after the driver is deleted both are false.
        const Entity* subject = entity(watch, watch.subject);
        return subject != nullptr && !subject->dead;
    }
    case Kind::subject_dead: {
        const Entity* subject = entity(watch, watch.subject);
        return subject != nullptr && subject->dead;
    }
    case Kind::subject_gone:
        // Holds before the callout has created a driver too, since handle 0 also gives null.
        return entity(watch, watch.subject) == nullptr;
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler
    // that warns about switches can point out a new kind without a case.
    return false;
}

} // namespace

bool condition_holds(const Condition& condition, RunWatch& watch, const FrameDrawing& frame) {
    const bool held = holds(condition, watch, frame);
    // The cursor moves only for a plain log condition that held; a negated one found nothing to
    // move past, or has failed. With the log "a\nb\na" and the cursor at 0, the first log "a"
    // matches at 0 and leaves the cursor at 1, the second matches at 4 and leaves it at 5, and a
    // third fails.
    if (held && !condition.negated && condition.kind == Condition::Kind::log) {
        watch.log_cursor = watch.log.find(condition.text, watch.log_cursor) + condition.text.size();
    }
    // Not-equal acts as the "not": held and negated give false, not held and negated give true.
    return held != condition.negated;
}

// Meant for a condition that has just failed, and leaves the log cursor where it is, so the tail
// shown is the very text that was searched.
std::string condition_found(const Condition& condition, RunWatch& watch,
                            const FrameDrawing& frame) {
    using Kind = Condition::Kind;
    const World& world = *watch.world;
    switch (condition.kind) {
    case Kind::log: {
        // A negated log condition fails only when the text is there, so there is no need to print
        // the log.
        if (condition.negated) {
            return "the log holds it";
        }
        std::string tail = watch.log.substr(watch.log_cursor);
        // Carriage returns and the closing newlines are taken out of the copy so the message
        // prints cleanly; the log itself is untouched.
        for (std::size_t at; (at = tail.find('\r')) != std::string::npos;) {
            tail.erase(at, 1);
        }
        while (!tail.empty() && tail.back() == '\n') {
            tail.pop_back();
        }
        return tail.empty() ? "nothing more in the log since the previous match"
                            : "the log since the previous match:\n" + tail;
    }
    case Kind::menu:
    case Kind::highlight: {
        // Title and row are both told for either kind, so a wrong menu can be seen behind a wrong
        // highlight.
        const MenuSeen menu = menu_seen(frame);
        return menu.shown ? "menu " + in_quotes(menu.title) + " on " + in_quotes(menu.highlighted)
                          : "no menu on screen";
    }
    case Kind::status: {
        const HudSeen hud = hud_seen(frame);
        return hud.status ? "status line " + in_quotes(hud.status_text) : "no status line";
    }
    case Kind::banner: {
        const HudSeen hud = hud_seen(frame);
        return hud.banner ? "banner " + in_quotes(hud.banner_text) : "no banner";
    }
    case Kind::notification: {
        const HudSeen hud = hud_seen(frame);
        return hud.notification ? "notification " + in_quotes(hud.notification_text)
                                : "no notification";
    }
    case Kind::text: {
        // Lists every text of the frame, since a near miss such as a different number is easiest
        // to spot among them.
        std::string texts;
        for (const TextCommand& drawn : frame.texts) {
            texts += (texts.empty() ? "" : ", ") + in_quotes(drawn.text);
        }
        return texts.empty() ? "no text on screen" : "texts on screen: " + texts;
    }
    case Kind::wanted:
        return "wanted level " + std::to_string(shown_wanted_level(world));
    case Kind::player_dead:
    case Kind::player_alive:
        // One answer for both kinds: it tells the state found, whichever was asked for.
        return player_ped(world).dead ? "the player is dead" : "the player is alive";
    case Kind::player_model:
        return "player model " + model_text(world, player_ped(world).model);
    case Kind::player_vehicle: {
        const Entity* vehicle = player_vehicle(world);
        return vehicle == nullptr ? "the player on foot"
                                  : "the player in a " + model_text(world, vehicle->model);
    }
    case Kind::partners:
        return std::to_string(live_partners(watch)) + " live partners";
    case Kind::subject_alive:
    case Kind::subject_dead:
    case Kind::subject_gone: {
        // "gone" covers two cases that the check treats alike; the message tells them apart, as a
        // driver never created points to a callout that did not start.
        if (watch.subject == 0) {
            return "no callout subject was created";
        }
        const Entity* subject = entity(watch, watch.subject);
        return subject == nullptr
                   ? "the subject is gone"
                   : (subject->dead ? "the subject is dead" : "the subject is alive");
    }
    }
    return {};
}
