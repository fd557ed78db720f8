// SPDX-License-Identifier: GPL-2.0-or-later
/* The chip side of the fast download protocol, common to both RAM loaders. */
#ifndef LOADER_FAST_SESSION_H
#define LOADER_FAST_SESSION_H
#include <stdint.h>

/* Back to the state a loader starts in (its .bss cleared): for the host's tests, which run
 * one session after another in one process. */
void fast_session_reset(void);

/* Answers one command byte completely, reading whatever else belongs to it. */
void fast_serve_command(uint8_t command);

/* A block header's length field counts the data and the two CRC bytes. The block is taken when
 * its data fits the buffer and lies inside [0, limit]. */
int fast_block_in_range(uint32_t offset, uint32_t length_field, uint32_t limit);
/* The same for a FAST_FRAME, whose data may fill the whole FAST_FRAME_MAX_DATA. */
int fast_frame_in_range(uint32_t offset, uint32_t length_field, uint32_t limit);

#endif
