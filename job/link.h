// One open connection to the chip: a serial port or the network programmer over UDP.
#pragma once

class JobLink {
public:
    virtual ~JobLink() = default;
};
