/*
 * Holds two constant tables about the game's natives, both keyed by the 64-bit native hash, and
 * the searches over them. The first table gives each native's name, parameter letters, result
 * letter and, for a few, the trailing parameters that callers leave out; the second tells which
 * integers are handles or hashes. A caller finds a row by hash, then takes pushed_count to learn
 * how many of its letters a call really supplies. The tables are joined only by hash and letter
 * position, so a changed parameter list must be changed in both wherever the native has both rows.
 */
#include "game/game_signatures.h"

#include <algorithm>
#include <string_view>

namespace {

// Seven natives are called with the short argument lists of older
// script-hook headers, as mods have called them for a decade: their rows name
// the game's parameters left out. Any other difference from the game's
// signature is a fault in the caller.
const GameSignature signatures[] = {
    {0x67C540AA08E4A6F5, "AUDIO::PLAY_SOUND_FRONTEND", "issb", '-'},
    {0xD4E8E24955024033, "CAM::DO_SCREEN_FADE_IN", "i", '-'},
    {0x891B5B39AC6302AF, "CAM::DO_SCREEN_FADE_OUT", "i", '-'},
    {0x7239B21A38F536BA, "ENTITY::DOES_ENTITY_EXIST", "i", 'b'},
    {0x428CA6DBD1094446, "ENTITY::FREEZE_ENTITY_POSITION", "ib", '-'},
    {0x3FEF770D40960D5A, "ENTITY::GET_ENTITY_COORDS", "ib", 'v'},
    {0x1899F328B0E12848, "ENTITY::GET_OFFSET_FROM_ENTITY_IN_WORLD_COORDS", "ifff", 'v'},
    {0x5F9532F3B5CC2551, "ENTITY::IS_ENTITY_DEAD", "ib", 'b', "p1"},
    {0x239A3351AC1DA385, "ENTITY::SET_ENTITY_COORDS_NO_OFFSET", "ifffbbb", '-'},
    {0x8524A8B0171D5E07, "ENTITY::SET_ENTITY_ROTATION", "ifffib", '-'},
    {0x2595DD4236549CE3, "ENTITY::SET_PED_AS_NO_LONGER_NEEDED", "p", '-'},
    {0x629BFA74418D6239, "ENTITY::SET_VEHICLE_AS_NO_LONGER_NEEDED", "p", '-'},
    {0x3A618A217E5154F0, "GRAPHICS::DRAW_RECT", "ffffiiiib", '-', "p8"},
    {0xD0F64B265C8C8B33, "GRAPHICS::DRAW_SPOT_LIGHT", "ffffffiiifffff", '-'},
    {0x888D57E407E63624, "GRAPHICS::GET_SCREEN_RESOLUTION", "pp", '-'},
    {0x5CDE92C702A8FCE7, "HUD::ADD_BLIP_FOR_ENTITY", "i", 'i'},
    {0x6C188BE134E074AA, "HUD::ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME", "s", '-'},
    {0x25FBB336DF1804CB, "HUD::BEGIN_TEXT_COMMAND_DISPLAY_TEXT", "s", '-'},
    {0x521FB041D93DD0E4, "HUD::BEGIN_TEXT_COMMAND_GET_NUMBER_OF_LINES_FOR_STRING", "s", '-'},
    {0xCD015E5BB0D96A57, "HUD::END_TEXT_COMMAND_DISPLAY_TEXT", "ffi", '-', "p2"},
    {0x9040DFB09BE75706, "HUD::END_TEXT_COMMAND_GET_NUMBER_OF_LINES_FOR_STRING", "ff", 'i'},
    {0xA18AFB39081B6A1F, "HUD::FLASH_WANTED_DISPLAY", "b", '-'},
    {0xDB88A37483346780, "HUD::GET_RENDERED_CHARACTER_HEIGHT", "fi", 'f'},
    {0x86A652570E5F25DD, "HUD::REMOVE_BLIP", "p", '-'},
    {0xDF735600A4696DAF, "HUD::SET_BLIP_SPRITE", "ii", '-'},
    {0xC02F4DBFB51D988B, "HUD::SET_TEXT_CENTRE", "b", '-'},
    {0xBE6B23FFA53FB442, "HUD::SET_TEXT_COLOUR", "iiii", '-'},
    {0x465C84BC39F1C351, "HUD::SET_TEXT_DROPSHADOW", "iiiii", '-'},
    {0x441603240D202FA6, "HUD::SET_TEXT_EDGE", "iiiii", '-'},
    {0x66E0276CC5F6B9DA, "HUD::SET_TEXT_FONT", "i", '-'},
    {0x07C837F9A01C34C9, "HUD::SET_TEXT_SCALE", "ff", '-'},
    {0x63145D9C883A1A70, "HUD::SET_TEXT_WRAP", "ff", '-'},
    {0x3F892CAF67444AE7, "MISC::CREATE_INCIDENT", "ifffifpii", 'b', "p7, p8"},
    {0x05983472F0494E60, "MISC::CREATE_INCIDENT_WITH_ENTITY", "iiifpii", 'b', "p5, p6"},
    {0x556C1AA270D5A207, "MISC::DELETE_INCIDENT", "i", '-'},
    {0xD24D37CC275948CC, "MISC::GET_HASH_KEY", "s", 'i'},
    {0xC8BC6461E629BEAA, "MISC::IS_INCIDENT_VALID", "i", 'b'},
    {0x1454F2448DE30163, "MISC::SET_FAKE_WANTED_LEVEL", "i", '-'},
    {0x240A18690AE96513, "PATHFIND::GET_CLOSEST_VEHICLE_NODE", "fffviff", 'b'},
    {0x90370EBE0FEE1A3D, "PED::CREATE_GROUP", "i", 'i'},
    {0xD49F9B0955C367DE, "PED::CREATE_PED", "iiffffbb", 'i'},
    {0x9B62392B474F44A0, "PED::CREATE_RANDOM_PED_AS_DRIVER", "ib", 'i'},
    {0xE825F6B6CEA7671D, "PED::IS_PED_COMPONENT_VARIATION_VALID", "iiii", 'b'},
    {0xA731F608CA104E3C, "PED::SET_DRIVER_AGGRESSIVENESS", "if", '-'},
    {0x9F3480FE65DB31B5, "PED::SET_PED_AS_GROUP_MEMBER", "ii", '-'},
    {0xED7F7EFE9FABF340, "PED::SET_PED_CAN_SWITCH_WEAPON", "ib", '-'},
    {0xC7622C0D36B2FDA8, "PED::SET_PED_COMBAT_ABILITY", "ii", '-'},
    {0x262B14F48D29DE80, "PED::SET_PED_COMPONENT_VARIATION", "iiiii", '-'},
    {0x45EEE61580806D63, "PED::SET_PED_DEFAULT_COMPONENT_VARIATION", "i", '-'},
    {0xF75B0D629E1C063D, "PED::SET_PED_INTO_VEHICLE", "iii", '-'},
    {0x3DBFC55D5C9BB447, "PED::SET_PED_NEVER_LEAVES_GROUP", "ib", '-'},
    {0xBF25EB89375A37AD, "PED::SET_RELATIONSHIP_BETWEEN_GROUPS", "iii", '-'},
    {0xB302540597885499, "PLAYER::CLEAR_PLAYER_WANTED_LEVEL", "i", '-'},
    {0x2975C866E6713290, "PLAYER::GET_ENTITY_PLAYER_IS_FREE_AIMING_AT", "ip", 'b'},
    {0x0D127585F77030AF, "PLAYER::GET_PLAYER_GROUP", "i", 'i'},
    {0x13EDE1A5DBF797C9, "PLAYER::GET_PLAYER_TARGET_ENTITY", "ip", 'b'},
    {0xE28E54788CE8F12D, "PLAYER::GET_PLAYER_WANTED_LEVEL", "i", 'i'},
    {0x2E397FD2ECD37C87, "PLAYER::IS_PLAYER_FREE_AIMING", "i", 'b'},
    {0x78CFE51896B6B8A4, "PLAYER::IS_PLAYER_TARGETTING_ANYTHING", "i", 'b'},
    {0x4F8644AF03D0E0D6, "PLAYER::PLAYER_ID", "", 'i'},
    {0xD80958FC74E988A6, "PLAYER::PLAYER_PED_ID", "", 'i'},
    {0xDB172424876553F4, "PLAYER::SET_DISPATCH_COPS_FOR_PLAYER", "ib", '-'},
    {0xAA5F02DB48D704B9, "PLAYER::SET_MAX_WANTED_LEVEL", "i", '-'},
    {0x00A1CADD00108836, "PLAYER::SET_PLAYER_MODEL", "ii", '-'},
    {0x39FF19C64EF7DA5B, "PLAYER::SET_PLAYER_WANTED_LEVEL", "iib", '-'},
    {0xE0A7D1E497FFCD6F, "PLAYER::SET_PLAYER_WANTED_LEVEL_NOW", "ib", '-'},
    {0x340E61DE7F471565, "PLAYER::SET_PLAYER_WANTED_LEVEL_NO_DROP", "iib", '-'},
    {0x32C62AA929C2DA6A, "PLAYER::SET_POLICE_IGNORE_PLAYER", "ib", '-'},
    {0x43286D561B72B8BF, "PLAYER::SET_POLICE_RADAR_BLIPS", "b", '-'},
    {0x020E5F00CDA207BA, "PLAYER::SET_WANTED_LEVEL_MULTIPLIER", "f", '-'},
    {0x98A4EB5D89A0C952, "STREAMING::HAS_MODEL_LOADED", "i", 'b'},
    {0x35B9E0803292B641, "STREAMING::IS_MODEL_IN_CDIMAGE", "i", 'b'},
    {0xC0296A2EDF545E92, "STREAMING::IS_MODEL_VALID", "i", 'b'},
    {0x963D27A58DF860AC, "STREAMING::REQUEST_MODEL", "i", '-'},
    {0xE532F5D78798DAAB, "STREAMING::SET_MODEL_AS_NO_LONGER_NEEDED", "i", '-'},
    {0xF2EAB31979A7F910, "TASK::TASK_HANDS_UP", "iiiii", '-'},
    {0x480142959D337D00, "TASK::TASK_VEHICLE_DRIVE_WANDER", "iifi", '-'},
    {0xAF35D0D2583051B0, "VEHICLE::CREATE_VEHICLE", "iffffbbb", 'i', "p7"},
    {0x49733E92263139D1, "VEHICLE::SET_VEHICLE_ON_GROUND_PROPERLY", "if", 'b', "p1"},
    {0xB282DC6EBD803C75, "WEAPON::GIVE_DELAYED_WEAPON_TO_PED", "iiib", '-'},
};

} // namespace

// The span views the table itself, not a copy, so it and pointers to its rows stay good for the
// whole run. The rows are built from literals alone, so other files may read them even while their
// own statics are being set up. They stand in order of name, not of hash.
std::span<const GameSignature> game_signatures() { return signatures; }

// The pointer given back is into the table and is never to be freed. A row found here describes
// the game's full declaration; the short form that callers may use shows only in not_pushed, so
// take the number of pushed slots from pushed_count and not from the length of args.
const GameSignature* find_game_signature(std::uint64_t hash) {
    // The search goes row by row because the hashes are unsorted: 0x67C540AA08E4A6F5 is followed
    // by 0xD4E8E24955024033 and then by the smaller 0x891B5B39AC6302AF. A binary search would miss
    // rows unless the table were sorted first. With fewer than a hundred rows, a full pass on an
    // unknown hash stays short.
    const auto found = std::find_if(std::begin(signatures), std::end(signatures),
                                    [hash](const GameSignature& s) { return s.hash == hash; });
    // The end of the array is no row, so the test must come before the dereference. Should two
    // rows ever carry the same hash, the earlier one would answer and the later one would never be
    // found.
    return found != std::end(signatures) ? &*found : nullptr;
}

// Counts letters in args and takes off the names listed in not_pushed. CREATE_INCIDENT declares
// "ifffifpii", nine parameters, and leaves out "p7, p8", so callers push seven. As only trailing
// parameters are left out, the first seven letters, "ifffifp", are the kinds of the pushed slots
// in order.
int pushed_count(const GameSignature& signature) {
    // One letter stands for one parameter, so the length is the count; PLAYER_ID, with no letters,
    // gives 0. args must point to a text, since its length is read without a null test. The cast
    // to int keeps the subtraction below in signed numbers.
    const auto declared = static_cast<int>(std::string_view(signature.args).size());
    // This test has to come first: a string_view can't be made from a null pointer, and the
    // formula below takes off at least one parameter. nullptr is therefore the one way for a row
    // to say that callers push everything.
    if (signature.not_pushed == nullptr) {
        return declared;
    }
    const std::string_view left_out = signature.not_pushed;
    // Names are counted by the commas between them, plus one. IS_ENTITY_DEAD has two letters and
    // "p1", no comma, so 2 - 1 - 0 = 1; CREATE_INCIDENT_WITH_ENTITY has seven and "p5, p6", one
    // comma, so 7 - 1 - 1 = 5. A comma after the last name would take off one parameter too many.
    return declared - 1 - static_cast<int>(std::count(left_out.begin(), left_out.end(), ','));
}

namespace {

// The game's integer parameters and results by what they hold, from the
// game's own types: handles (Entity, Ped, Vehicle, Blip, Player) and hashes.
// Natives that take and answer only plain numbers have no row.
const GameIntegerKinds integer_kinds[] = {
    {0x7239B21A38F536BA, "h", '.'},        // ENTITY::DOES_ENTITY_EXIST
    {0x428CA6DBD1094446, "h.", '.'},       // ENTITY::FREEZE_ENTITY_POSITION
    {0x3FEF770D40960D5A, "h.", '.'},       // ENTITY::GET_ENTITY_COORDS
    {0x1899F328B0E12848, "h...", '.'},     // ENTITY::GET_OFFSET_FROM_ENTITY_IN_WORLD_COORDS
    {0x5F9532F3B5CC2551, "h.", '.'},       // ENTITY::IS_ENTITY_DEAD
    {0x239A3351AC1DA385, "h......", '.'},  // ENTITY::SET_ENTITY_COORDS_NO_OFFSET
    {0x8524A8B0171D5E07, "h.....", '.'},   // ENTITY::SET_ENTITY_ROTATION
    {0x2595DD4236549CE3, "h", '.'},        // ENTITY::SET_PED_AS_NO_LONGER_NEEDED
    {0x629BFA74418D6239, "h", '.'},        // ENTITY::SET_VEHICLE_AS_NO_LONGER_NEEDED
    {0x5CDE92C702A8FCE7, "h", 'h'},        // HUD::ADD_BLIP_FOR_ENTITY
    {0x86A652570E5F25DD, "h", '.'},        // HUD::REMOVE_BLIP
    {0xDF735600A4696DAF, "h.", '.'},       // HUD::SET_BLIP_SPRITE
    {0x05983472F0494E60, ".h.....", '.'},  // MISC::CREATE_INCIDENT_WITH_ENTITY
    {0xD24D37CC275948CC, ".", 'x'},        // MISC::GET_HASH_KEY
    {0xD49F9B0955C367DE, ".x......", 'h'}, // PED::CREATE_PED
    {0x9B62392B474F44A0, "h.", 'h'},       // PED::CREATE_RANDOM_PED_AS_DRIVER
    {0xE825F6B6CEA7671D, "h...", '.'},     // PED::IS_PED_COMPONENT_VARIATION_VALID
    {0xA731F608CA104E3C, "h.", '.'},       // PED::SET_DRIVER_AGGRESSIVENESS
    {0x9F3480FE65DB31B5, "h.", '.'},       // PED::SET_PED_AS_GROUP_MEMBER
    {0xED7F7EFE9FABF340, "h.", '.'},       // PED::SET_PED_CAN_SWITCH_WEAPON
    {0xC7622C0D36B2FDA8, "h.", '.'},       // PED::SET_PED_COMBAT_ABILITY
    {0x262B14F48D29DE80, "h....", '.'},    // PED::SET_PED_COMPONENT_VARIATION
    {0x45EEE61580806D63, "h", '.'},        // PED::SET_PED_DEFAULT_COMPONENT_VARIATION
    {0xF75B0D629E1C063D, "hh.", '.'},      // PED::SET_PED_INTO_VEHICLE
    {0x3DBFC55D5C9BB447, "h.", '.'},       // PED::SET_PED_NEVER_LEAVES_GROUP
    {0xBF25EB89375A37AD, ".xx", '.'},      // PED::SET_RELATIONSHIP_BETWEEN_GROUPS
    {0xB302540597885499, "h", '.'},        // PLAYER::CLEAR_PLAYER_WANTED_LEVEL
    {0x2975C866E6713290, "hh", '.'},       // PLAYER::GET_ENTITY_PLAYER_IS_FREE_AIMING_AT
    {0x0D127585F77030AF, "h", '.'},        // PLAYER::GET_PLAYER_GROUP
    {0x13EDE1A5DBF797C9, "hh", '.'},       // PLAYER::GET_PLAYER_TARGET_ENTITY
    {0xE28E54788CE8F12D, "h", '.'},        // PLAYER::GET_PLAYER_WANTED_LEVEL
    {0x2E397FD2ECD37C87, "h", '.'},        // PLAYER::IS_PLAYER_FREE_AIMING
    {0x78CFE51896B6B8A4, "h", '.'},        // PLAYER::IS_PLAYER_TARGETTING_ANYTHING
    {0x4F8644AF03D0E0D6, "", 'h'},         // PLAYER::PLAYER_ID
    {0xD80958FC74E988A6, "", 'h'},         // PLAYER::PLAYER_PED_ID
    {0xDB172424876553F4, "h.", '.'},       // PLAYER::SET_DISPATCH_COPS_FOR_PLAYER
    {0x00A1CADD00108836, "hx", '.'},       // PLAYER::SET_PLAYER_MODEL
    {0x39FF19C64EF7DA5B, "h..", '.'},      // PLAYER::SET_PLAYER_WANTED_LEVEL
    {0xE0A7D1E497FFCD6F, "h.", '.'},       // PLAYER::SET_PLAYER_WANTED_LEVEL_NOW
    {0x340E61DE7F471565, "h..", '.'},      // PLAYER::SET_PLAYER_WANTED_LEVEL_NO_DROP
    {0x32C62AA929C2DA6A, "h.", '.'},       // PLAYER::SET_POLICE_IGNORE_PLAYER
    {0x98A4EB5D89A0C952, "x", '.'},        // STREAMING::HAS_MODEL_LOADED
    {0x35B9E0803292B641, "x", '.'},        // STREAMING::IS_MODEL_IN_CDIMAGE
    {0xC0296A2EDF545E92, "x", '.'},        // STREAMING::IS_MODEL_VALID
    {0x963D27A58DF860AC, "x", '.'},        // STREAMING::REQUEST_MODEL
    {0xE532F5D78798DAAB, "x", '.'},        // STREAMING::SET_MODEL_AS_NO_LONGER_NEEDED
    {0xF2EAB31979A7F910, "h.h..", '.'},    // TASK::TASK_HANDS_UP
    {0x480142959D337D00, "hh..", '.'},     // TASK::TASK_VEHICLE_DRIVE_WANDER
    {0xAF35D0D2583051B0, "x.......", 'h'}, // VEHICLE::CREATE_VEHICLE
    {0x49733E92263139D1, "h.", '.'},       // VEHICLE::SET_VEHICLE_ON_GROUND_PROPERLY
    {0xB282DC6EBD803C75, "hx..", '.'},     // WEAPON::GIVE_DELAYED_WEAPON_TO_PED
};

} // namespace

// Like the signature table, this is viewed in place and lasts for the whole run. It is the shorter
// of the two, so a row's place here doesn't match its place in the other; pair the rows by hash.
std::span<const GameIntegerKinds> game_integer_kinds() { return integer_kinds; }

// nullptr doesn't mean that the game lacks the native. DRAW_RECT and CREATE_GROUP have a signature
// but no row here, because their integers are plain numbers. Ask find_game_signature whether a
// hash is known, and take nullptr from here as every parameter and the result being '.'.
const GameIntegerKinds* find_integer_kinds(std::uint64_t hash) {
    // Letters in the row found line up with the signature's, left-out parameters included:
    // CREATE_VEHICLE has eight here, though callers push seven. A '.' may stand over a float as
    // well as an integer, as in "h..." beside "ifff", so the signature is still needed to read the
    // slot.
    const auto found = std::find_if(std::begin(integer_kinds), std::end(integer_kinds),
                                    [hash](const GameIntegerKinds& k) { return k.hash == hash; });
    // An h can also stand over an address: REMOVE_BLIP is "p" in its signature and "h" here, so
    // the slot holds the address of a handle. Look at the signature's letter before showing the
    // value itself.
    return found != std::end(integer_kinds) ? &*found : nullptr;
}
