// Inputs as data: what drives a slot's car for one fixed step, and where it comes from.
//
// Every slot of a match reads its input from a source once per step: the player's touches and
// keys, a remote peer's latest input, a script in a test. A slot whose source gives nothing this
// step (none installed, or a peer gone quiet) is driven by its bot, when it has one, else on idle
// pedals. The step never asks the presentation; the presentation, a session or a test installs the
// source.
//
// Record form of an input (a script line, the `input` of every mode's input packet):
//   {"gas": bool, "brake": bool, "steering": number in [-1, 1], "boost": count,
//    "shield": count, "brake_defense": count, "boost_defense": count}
// a count being a whole number in [0, MAX_COUNT]. Every count is a request sequence: a value
// above the last one the slot's car saw asks once (`boost` the round boost, `shield` the Coliseum
// shield, the two defences Fugitif's brake and boost defences). A count left out is 0; a mode
// ignores the counts it does not play, so one record drives every mode and a repeated packet
// asks nothing twice.
//
// Input packet (what a guest, a phone or a duel partner sends, in every mode): its protocol's
// envelope plus {"seq": whole number in [1, InputPacket::MAX_SEQ], "input": the record above}.
// A sender's seq grows with each packet, so a receiver keeps only a seq above the last it took.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/record.hpp"
#include "game/vehicles/vehicle_drive.hpp"

namespace velkstra::game {

struct SlotInput {
    static constexpr std::int64_t MAX_COUNT = 2147483646;

    DriveInput drive;
    std::int64_t boost_serial = 0;
    std::int64_t shield_serial = 0;          ///< Coliseum: shield requests
    std::int64_t brake_defense_serial = 0;   ///< Fugitif: brake defence requests
    std::int64_t boost_defense_serial = 0;   ///< Fugitif: boost defence requests

    // Always a record from_record accepts: the steering cleaned, the counts kept in range.
    Record to_record() const;
    // Nothing when the record is not an input: missing or ill-typed keys, a non-finite or
    // out-of-range steering, a count that is not whole or outside [0, MAX_COUNT]. Unknown keys
    // are ignored.
    static std::optional<SlotInput> from_record(const Record& record);
    bool operator==(const SlotInput& other) const;
};

// One input packet's own fields (format above). Every receiver of every mode reads a packet
// through `valid`; the envelope (type, epoch, mode, round id) is its protocol's to check.
struct InputPacket {
    static constexpr std::int64_t MAX_SEQ = 2147483646;

    std::int64_t seq = 1;
    SlotInput input;

    // The packet: `envelope` with seq and input added.
    Record framed(Record envelope) const;
    // Nothing when the message is not an object, its seq is not a whole number in [1, MAX_SEQ]
    // or its input is not a SlotInput record.
    static std::optional<InputPacket> valid(const Record& message);
};

// Where one slot's input comes from. read() is called once per fixed step with the match's
// racing step counter; nothing means "no input this step".
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual std::optional<SlotInput> read(std::uint64_t step) = 0;
};

// A source answered by a function of the step (a seat its owner answers for, tests, scripted runs).
class ScriptedInput : public InputSource {
public:
    explicit ScriptedInput(std::function<std::optional<SlotInput>(std::uint64_t)> script) : script_(std::move(script)) {}
    std::optional<SlotInput> read(std::uint64_t step) override { return script_ ? script_(step) : std::nullopt; }

private:
    std::function<std::optional<SlotInput>(std::uint64_t)> script_;
};

}  // namespace velkstra::game
