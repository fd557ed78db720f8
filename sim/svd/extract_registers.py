#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Extracts from NXP's CMSIS-SVD files the registers that the RAM loaders and the simulated
Cortex-M machines use, into register_table.inc (committed; the simulator and the tests read it).

    extract_registers.py SVD_DIR            writes register_table.inc beside this script
    extract_registers.py --check SVD_DIR    exit 1 when the committed table differs from what
                                            the SVD files give now, 77 when SVD_DIR is missing
    extract_registers.py --list SVD_DIR FILE PERIPHERAL...   prints what a file holds
"""
import os
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "register_table.inc")

UART_16550 = ["RBR", "THR", "DLL", "DLM", "IER", "IIR", "FCR", "LCR", "LSR", "SCR", "ACR", "FDR", "TER"]
SYSCON_11XX = ["SYSMEMREMAP", "SYSPLLCTRL", "SYSPLLSTAT", "SYSOSCCTRL", "SYSPLLCLKSEL", "SYSPLLCLKUEN",
               "MAINCLKSEL", "MAINCLKUEN", "SYSAHBCLKDIV", "SYSAHBCLKCTRL", "UARTCLKDIV", "PDRUNCFG",
               "DEVICE_ID"]
# BASE_*: every base clock register (the simulated CGU takes them and their reset values from
# the table).
CGU_43XX = ["XTAL_OSC_CTRL", "PLL1_STAT", "PLL1_CTRL", "IDIVA_CTRL", "IDIVB_CTRL", "IDIVC_CTRL",
            "IDIVD_CTRL", "IDIVE_CTRL", "BASE_*"]
USART_43XX = ["RBR", "THR", "DLL", "DLM", "IER", "IIR", "FCR", "LCR", "LSR", "SCR", "ACR", "FDR", "OSR",
              "TER"]
SCU_43XX = ["SFSP2_0", "SFSP2_1", "SFSP2_3", "SFSP2_4"]
RGU_43XX = ["RESET_CTRL0", "RESET_CTRL1", "RESET_ACTIVE_STATUS0", "RESET_ACTIVE_STATUS1"]

# Per family: the SVD file and, per peripheral, the registers taken from it.
FAMILIES = [
    ("LPC17XX", "LPC176x5x.svd", [
        ("SYSCON", ["FLASHCFG", "PLL0CON", "PLL0CFG", "PLL0STAT", "PLL0FEED", "PCON", "PCONP", "CCLKCFG",
                    "CLKSRCSEL", "SCS", "PCLKSEL0", "PCLKSEL1"]),
        ("PINCONNECT", ["PINSEL0"]),
        ("UART0", UART_16550),
        ("GPDMA", ["INTTCCLEAR", "INTERRCLR", "CONFIG", "SRCADDR0", "DESTADDR0", "LLI0", "CONTROL0", "CONFIG0"]),
    ]),
    ("LPC11XX", "LPC111x.svd", [
        ("SYSCON", SYSCON_11XX),
        ("FLASHCTRL", ["FLASHCFG"]),
        ("IOCON", ["IOCON_PIO1_6", "IOCON_PIO1_7"]),
        ("UART", UART_16550),
    ]),
    ("LPC13XX", "LPC13xx_svd_v1.svd", [
        ("SYSCON", SYSCON_11XX),
        ("IOCON", ["PIO1_6", "PIO1_7"]),
        ("UART", UART_16550),
    ]),
    ("LPC8XX", "LPC800.svd", [
        ("SYSCON", [r for r in SYSCON_11XX] + ["UARTFRGDIV", "UARTFRGMULT"]),
        ("FLASHCTRL", ["FLASHCFG"]),
        ("SWM", ["PINASSIGN0", "PINENABLE0"]),
        ("USART0", ["CFG", "CTRL", "STAT", "INTENSET", "INTENCLR", "RXDATA", "RXDATASTAT", "TXDATA", "BRG",
                    "INTSTAT"]),
    ]),
    ("LPC43XX", "LPC43xx.svd", [
        ("CGU", CGU_43XX),
        ("CCU1", ["CLK_M4_USART0_CFG", "CLK_M4_USART0_STAT", "CLK_M4_USART3_CFG", "CLK_M4_USART3_STAT"]),
        ("CCU2", ["CLK_APB0_USART0_CFG", "CLK_APB0_USART0_STAT", "CLK_APB2_USART3_CFG", "CLK_APB2_USART3_STAT"]),
        ("SCU", SCU_43XX),
        ("RGU", RGU_43XX),
        ("USART0", USART_43XX),
        ("USART3", USART_43XX),
    ]),
    ("LPC18XX", "LPC18xx.svd", [
        ("CGU", CGU_43XX),
        ("CCU1", ["CLK_M3_USART0_CFG", "CLK_M3_USART0_STAT", "CLK_M3_USART3_CFG", "CLK_M3_USART3_STAT"]),
        ("CCU2", ["CLK_APB0_USART0_CFG", "CLK_APB0_USART0_STAT", "CLK_APB2_USART3_CFG", "CLK_APB2_USART3_STAT"]),
        ("SCU", SCU_43XX),
        ("RGU", RGU_43XX),
        ("USART0", USART_43XX),
        ("USART3", USART_43XX),
    ]),
]

# Registers the SVD files do not describe, from the user manuals and ARM's architecture
# manuals: (family, peripheral, register, address, access, reset, reset mask, source).
CORTEX_M = ["LPC11XX", "LPC13XX", "LPC17XX", "LPC18XX", "LPC43XX", "LPC8XX"]
MANUAL = [(family, "SCB", "AIRCR", 0xE000ED0C, "RW", 0xFA050000, 0xFFFFFFFF,
           "ARMv7-M and ARMv6-M Architecture Reference Manuals, B3.2.6 AIRCR (VECTKEYSTAT reads 0xFA05)")
          for family in CORTEX_M]
MANUAL.append(("LPC13XX", "FLASHCTRL", "FLASHCFG", 0x4003C010, "RW", 0, 0,
               "UM10375 flash configuration register (FLASHCFG; the SVD file lacks it)"))
MANUAL.append(("LPC17XX", "SYSCON", "MEMMAP", 0x400FC040, "RW", 0, 0xFFFFFFFF,
               "UM10360 memory mapping control register (MEMMAP, reset 0: boot ROM at 0; the SVD file lacks it)"))

# Where a user manual and the SVD file disagree, the manual is followed:
# (family, register, what, the SVD's value, the manual's value, source).
CORRECTIONS = [
    ("LPC17XX", "SYSCON.PCONP", "reset", 0x3BE, 0x042887DE,
     "UM10360 PCONP (the SVD's value sets bit 5, which its own fields call reserved)"),
    ("LPC43XX", "CGU.PLL1_STAT", "reset", 0x01000000, 0,
     "UM10503 PLL1_STAT (LOCK, bit 0, is its only field; the SVD's value sets a reserved bit)"),
    ("LPC18XX", "CGU.PLL1_STAT", "reset", 0x01000000, 0,
     "UM10430 PLL1_STAT (LOCK, bit 0, is its only field; the SVD's value sets a reserved bit)"),
    ("LPC8XX", "USART0.INTSTAT", "reset", 0x5, 0,
     "UM10800 USART INTSTAT (it shows only flags whose interrupt INTENSET enables, none at reset)"),
]

# Values fixed per part rather than at reset: no reset value to compare.
PART_SPECIFIC = {"DEVICE_ID"}


def number(text):
    text = text.strip().lower()
    if text.startswith("#"):
        return int(text[1:].replace("x", "0"), 2)
    if text.startswith("0b"):
        return int(text[2:], 2)
    return int(text, 0)


ACCESS = {"read-only": "R", "write-only": "W", "read-write": "RW", "writeonce": "W", "read-writeonce": "RW"}


def properties(element, inherited):
    result = dict(inherited)
    for tag in ("access", "resetValue", "resetMask", "size"):
        value = element.findtext(tag)
        if value is not None:
            result[tag] = value.strip()
    return result


def expand(element, props, offset):
    """(name, address offset, properties) of a register or cluster element, arrays expanded."""
    props = properties(element, props)
    name = element.findtext("name").strip()
    base = offset + number(element.findtext("addressOffset"))
    dim = element.findtext("dim")
    if dim is None:
        entries = [(name, base)]
    else:
        increment = number(element.findtext("dimIncrement"))
        index_text = element.findtext("dimIndex")
        if index_text:
            if "-" in index_text and "," not in index_text:
                first, last = index_text.split("-")
                indices = [str(i) for i in range(int(first), int(last) + 1)]
            else:
                indices = [i.strip() for i in index_text.split(",")]
        else:
            indices = [str(i) for i in range(number(dim))]
        entries = [(name.replace("[%s]", i).replace("%s", i), base + n * increment) for n, i in enumerate(indices)]
    out = []
    for entry_name, entry_offset in entries:
        if element.tag == "cluster":
            for child in element:
                if child.tag in ("register", "cluster"):
                    out.extend(expand(child, props, entry_offset))
        else:
            out.append((entry_name, entry_offset, props))
    return out


def peripherals(path):
    root = ET.parse(path).getroot()
    device = properties(root, {"access": "read-write", "resetValue": "0", "resetMask": "0xFFFFFFFF"})
    by_name = {p.findtext("name").strip(): p for p in root.iter("peripheral")}
    result = {}
    for name, p in by_name.items():
        source = p
        if p.get("derivedFrom") and p.find("registers") is None:
            source = by_name[p.get("derivedFrom")]
        props = properties(source, device)
        props = properties(p, props)
        registers = {}
        block = source.find("registers")
        for element in (block if block is not None else []):
            if element.tag in ("register", "cluster"):
                for reg_name, offset, reg_props in expand(element, props, 0):
                    registers.setdefault(reg_name, (offset, reg_props))
        result[name] = (number(p.findtext("baseAddress")), registers)
    return root.findtext("name").strip(), root.findtext("version").strip(), result


def rows(svd_dir):
    out = []
    for family, filename, selection in FAMILIES:
        device, version, periphs = peripherals(os.path.join(svd_dir, filename))
        source = "%s %s" % (filename, version)
        for periph, names in selection:
            base, registers = periphs[periph]
            expanded = []
            for name in names:
                if name.endswith("*"):
                    expanded += sorted((r for r in registers if r.startswith(name[:-1])), key=lambda r: registers[r][0])
                else:
                    expanded.append(name)
            for name in expanded:
                if name not in registers:
                    raise SystemExit("%s: %s has no register %s" % (filename, periph, name))
                offset, props = registers[name]
                access = ACCESS[props["access"]]
                reset = number(props["resetValue"])
                mask = number(props["resetMask"]) & 0xFFFFFFFF
                row_source = source
                for c_family, c_name, what, svd_value, value, why in CORRECTIONS:
                    if c_family == family and c_name == "%s.%s" % (periph, name):
                        found = {"access": access, "reset": reset}[what]
                        if found != svd_value:
                            raise SystemExit("%s %s: the correction expects the SVD's %s %r, it has %r"
                                             % (family, c_name, what, svd_value, found))
                        if what == "access":
                            access = value
                        else:
                            reset = value
                        row_source = "%s; %s %s from %s" % (source, what, value if what == "access" else "0x%X" % value, why)
                if name in PART_SPECIFIC or access == "W":
                    mask = 0  # nothing fixed to read back
                out.append((family, periph, name, base + offset, access, reset & mask, mask, row_source))
    for family, periph, name, address, access, reset, mask, source in MANUAL:
        out.append((family, periph, name, address, access, reset, mask, source))
    out.sort(key=lambda r: (r[0], r[3], r[2]))
    return out


def render(table_rows):
    lines = [
        "// SPDX-License-Identifier: GPL-2.0-or-later",
        "// Generated by sim/svd/extract_registers.py from NXP's CMSIS-SVD files (and, where the",
        "// last column says so, a user manual); do not edit. One line per register:",
        "// family, peripheral, register, address, access, reset value, reset mask, source.",
    ]
    for family, periph, name, address, access, reset, mask, source in table_rows:
        lines.append('SVD_REGISTER(%s, "%s", "%s", 0x%08X, %s, 0x%08X, 0x%08X, "%s")'
                     % (family, periph, name, address, access, reset, mask, source))
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) >= 4 and argv[1] == "--list":
        device, version, periphs = peripherals(os.path.join(argv[2], argv[3]))
        print(device, version)
        for periph in argv[4:]:
            base, registers = periphs[periph]
            for name, (offset, props) in sorted(registers.items(), key=lambda r: r[1][0]):
                print("%-10s %-28s 0x%08X %-2s reset %s mask %s" % (periph, name, base + offset,
                      ACCESS.get(props["access"], props["access"]), props["resetValue"], props["resetMask"]))
        return 0
    check = len(argv) == 3 and argv[1] == "--check"
    if not check and len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    svd_dir = argv[-1]
    if not os.path.isdir(svd_dir):
        print("no SVD files at %s: the table is not checked" % svd_dir)
        return 77 if check else 1
    text = render(rows(svd_dir))
    if check:
        with open(TABLE, encoding="utf-8") as f:
            committed = f.read()
        if committed != text:
            import difflib
            sys.stdout.writelines(difflib.unified_diff(committed.splitlines(True), text.splitlines(True),
                                                       "register_table.inc (committed)", "from the SVD files"))
            return 1
        print("register_table.inc matches the SVD files")
        return 0
    with open(TABLE, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
