// SPDX-License-Identifier: GPL-2.0-or-later
// CRC-32 as an STM32 CRC unit computes it: whole 32-bit words, most significant bit first,
// polynomial 0x04C11DB7, no reflection, no final inversion.
#pragma once
#include <QObject>
#include <cstdint>

class STM32_CRC32 : public QObject {
    Q_OBJECT
public:
    explicit STM32_CRC32(QObject *parent = nullptr) : QObject(parent) {}
    // words: consecutive little-endian 32-bit words (need not be aligned); count: number of words.
    static uint32_t Calculate(const void *words, uint32_t count, uint32_t crc);
};
