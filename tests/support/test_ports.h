// SPDX-License-Identifier: GPL-2.0-or-later
// UDP ports for tests. Each test program takes ports of its own: never 48 in the machine's
// network namespace (a real programmer's port, and what a running window binds), and never in
// the ephemeral range 32768-60999, which the system hands to any program's outgoing sockets.
#pragma once
#include <QtGlobal>

// A port p such that p and p + 1 (for a stranger beside the peer) are free for UDP on every
// local IPv4 address when asked, chosen from 20000-32766 by the process id.
quint16 freeTestUdpPort();
