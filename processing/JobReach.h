// What a job can hold. The job stream and the work file carry every length
// as a signed 32-bit count of micrometres (five 7-bit groups): the encoder
// takes a job's millimetres x 1000, rounded half up or half away from zero,
// and clamps what lies beyond to -2^31 .. 2^31 - 1 um (about +-2147.48 m)
// instead of wrapping it. The coordinates it writes are counted from the
// job's positioning point: the generation turns world units into
// millimetres (1/10) and moves the job, every object with its array
// copies, so that the point the machine's positioning setting names (a
// corner or the middle of the frame) lands on (0, 0); the frame the job
// carries is the header's extents, arrays included, measured there
// (CFileTrans::FillOutHeader). The frame's width and height go out too
// (the frame trace, and the pitch of a job that is no array of copies), so
// with the positioning point inside the frame a job fits when its frame is
// at most 2147483.647 mm wide and high; a clamped value would be another
// job, so a job that does not fit is refused, never sent or saved.
#pragma once
#include "machinecomm/VantrelRecords.h"

// The widest frame, in millimetres, a job can carry.
constexpr double kJobReachMm = 2147483.647;

// Whether a length or coordinate in millimetres travels as it is: its
// micrometres, rounded either way, lie within 32 bits. False for NaN.
constexpr bool FitsJobStream(double mm)
{
    const double um = mm * 1000.0;
    return um > -2147483648.5 && um < 2147483647.5;
}

// Whether every coordinate and frame length the encoder writes of the job
// fits: the header's frame, its width and height, the pitches and the
// reach of the last copy of an array of the whole job, the first extents
// of a banded job, and every segment end and array pitch of every layer.
bool JobFitsStream(const WORKHEAD& head);
