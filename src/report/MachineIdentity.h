#pragma once
// The values that identify this machine in every usage report. Each call reads
// its source afresh; nothing is cached, nothing is logged, and a missing source
// gives the fallback named below.
#include <string>

// True on an internet-cafe client: the cafe shell's URL-protocol command
// (default value of HKCR "seatpanel\shell\open\command") is a non-empty REG_SZ.
bool IsCafeClientInstalled();

// The cafe id (HKLM "software\netbay7" "BarId", 32-bit view) as signed decimal
// ANSI text; "0" when the key or value is missing.
std::string ReadCafeBarId();

// The first Ethernet adapter's address as 12 upper-case hex digits. False, with
// `text` unchanged, when there is none.
bool ReadMacAddress(std::string& text);

// A new machine id: a GUID whose third group is lower case, or, when no GUID can
// be made, a decimal number from 100000 to 132767.
std::string MakeMachineGuid();

// The persisted machine id (HKCU "Software\Tamsel_MP" "unique_guid"), made and
// stored when the key is missing. A key without the value gives the empty text
// and is left as it is.
std::string LoadOrCreateUniqueGuid();
