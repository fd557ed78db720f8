// SPDX-License-Identifier: GPL-2.0-or-later
// Address of the network programmer. The bench's box answers at a fixed address; an operator
// whose box has another one writes it into setting.ini as NETSERVER in [General].
#pragma once
#include <QString>

constexpr const char DEFAULT_NET_SERVER[] = "192.168.1.48";
constexpr quint16 NET_SERVER_PORT = 48;

// NETSERVER from setting.ini when it holds a dotted IPv4 address, else DEFAULT_NET_SERVER.
// Writes the default into the file when the key is missing, so operators find it there.
QString readNetServer();
