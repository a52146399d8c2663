// Map markers and service incidents.
#include "game/native_call.h"
#include "game/world.h"

namespace {

// Answers 0 when the handle names no live entity. That check comes first, so a failed call uses up
// no blip handle and stores nothing.
void add_blip_for_entity(World& world, NativeCall& call) {
    if (live_entity(world, call.i(0)) == nullptr) {
        call.return_int(0);
        return;
    }
    Blip blip;
    // The handle is also the key in world.blips. The counter moves on with each new blip, so a
    // removed blip's handle is not given out again here.
    blip.handle = world.next_blip_handle++;
    blip.entity = call.i(0);
    world.blips[blip.handle] = blip;
    call.return_int(blip.handle);
}

void set_blip_sprite(World& world, NativeCall& call) {
    const auto found = world.blips.find(call.i(0));
    if (found != world.blips.end()) {
        found->second.sprite = call.i(1);
    }
}

// The argument points at the caller's handle, not at a copy of it. It is read before it is zeroed,
// and it is zeroed even when no blip has that handle. The blip itself stays in world.blips with
// its removed mark set.
void remove_blip(World& world, NativeCall& call) {
    std::int32_t* handle = call.int_ptr(0);
    const auto found = world.blips.find(*handle);
    if (found != world.blips.end()) {
        found->second.removed = true;
    }
    *handle = 0;
}

// Takes the incident by value, so the id is set on the stored copy and reaches the caller only
// through the return value. Both create natives go through here and so share one run of ids.
int add_incident(World& world, Incident incident) {
    incident.id = world.next_incident_id++;
    world.incidents[incident.id] = incident;
    return incident.id;
}

void create_incident(World& world, NativeCall& call) {
    Incident incident;
    incident.service = call.i(0);
    incident.position = Position{call.f(1), call.f(2), call.f(3)};
    incident.units = call.i(4);
    incident.radius = call.f(5);
    *call.int_ptr(6) = add_incident(world, incident);
    call.return_bool(true);
}

void create_incident_with_entity(World& world, NativeCall& call) {
    Incident incident;
    incident.service = call.i(0);
    incident.ped = call.i(1);
    // The ped's handle is recorded whether or not it is live. Without a live entity the incident
    // is still created, with the position a new Incident starts with.
    if (const Entity* ped = live_entity(world, call.i(1))) {
        incident.position = ped->position;
    }
    incident.units = call.i(2);
    incident.radius = call.f(3);
    *call.int_ptr(4) = add_incident(world, incident);
    call.return_bool(true);
}

void is_incident_valid(World& world, NativeCall& call) {
    const auto found = world.incidents.find(call.i(0));
    call.return_bool(found != world.incidents.end() && found->second.valid);
}

void delete_incident(World& world, NativeCall& call) {
    const auto found = world.incidents.find(call.i(0));
    if (found != world.incidents.end()) {
        // The entry is kept and only marked, so is_incident_valid answers false both for a deleted
        // incident and for an id that never existed.
        found->second.valid = false;
    }
}

// Each row ties a hash and a name to argument letters, a result letter and a handler. The letters
// must match the indices the handler reads: in "ifffifp" the p is argument 6, where
// create_incident writes the new id.
const NativeInfo natives[] = {
    {0x5CDE92C702A8FCE7, "add_blip_for_entity", "i", 'i', add_blip_for_entity},
    {0xDF735600A4696DAF, "set_blip_sprite", "ii", '-', set_blip_sprite},
    {0x86A652570E5F25DD, "remove_blip", "p", '-', remove_blip},
    {0x3F892CAF67444AE7, "create_incident", "ifffifp", 'b', create_incident},
    {0x05983472F0494E60, "create_incident_with_entity", "iiifp", 'b', create_incident_with_entity},
    {0xC8BC6461E629BEAA, "is_incident_valid", "i", 'b', is_incident_valid},
    {0x556C1AA270D5A207, "delete_incident", "i", '-', delete_incident},
};

} // namespace

// The table has static storage, so the returned span stays valid after the call.
std::span<const NativeInfo> blip_natives() { return natives; }
