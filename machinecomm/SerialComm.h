// The serial transport: the send ring goes out scrambled, byte for byte, over
// the port at 19200 baud 8N1, and what comes back fills the answer ring.
#pragma once
#include <cstdint>

// Thread body. A block counts as sent (sendFinished) once the device has
// taken all of it and its output has drained; of a block it failed on, the
// bytes that left the device. Ends on the stop flag, and by itself
// (EndTransport, closing the port) when the port cannot be opened
// (TRANS_ERROR_NO_CONNECTION), when the port fails, during a write or while
// idle (TRANS_ERROR_LINE_FAILED), and when a write is not carried out and
// drained in time (TRANS_ERROR_LINE_STALLED).
void SerialCommThread(std::uint32_t port);

// Replaces the time a write may take (about 45 s for a 40,960-byte block) by
// ms; 0 restores it. Tests use it to see a stalled line end the link.
void SetSerialWriteBoundForTesting(std::uint32_t ms);
