#pragma once
// What the player reports about the machine and the user's environment: the device identifier,
// host name and model, the operating system, the processor, the memory and the user's language.
// Values that cannot change during a run (identifier, host name, kernel release, language) are
// computed once and kept; a failed computation is tried again on the next call. Texts returned as
// const char* belong to the service and live until the process ends. Any thread; two first
// callers get the same kept text. The per-user folders are in XdgFolders.h, the processor count
// in ProcessorCount.h.
//
// The device identifier is the system's machine id as it stands (machine-id(5) asks programs not
// to hand it out unhashed; scripts and analytics receive it that way).

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

struct utsname;

// The trimmed text of /etc/machine-id, else of /var/lib/dbus/machine-id (a readable empty file
// counts), else GetHardwareAddressIdentifier.
const char* GetDeviceUniqueIdentifier();
// The MD5, as 32 lower-case hex digits, of the 16-byte hardware-address records of every
// interface with an IPv4 address whose flags hold more than the loopback bit. Empty (and tried
// again later) when the interface list cannot be had, reported as "Error getting DUID: %s".
const char* GetHardwareAddressIdentifier();

// The host name; empty after reporting "Error getting hostname: %s".
const char* GetDeviceName();
// "PC".
const char* GetDeviceModel();
// "Linux".
const char* GetOperatingSystemName();
// "<system> <major>.<minor> <distributor> <release> <64bit|32bit>", for example
// "Linux 6.1 Debian 12 64bit"; the distribution is "unknown" unless "/usr/bin/lsb_release --id
// --release" ends with status 0. Empty when uname fails. Built on every call.
core::string GetOperatingSystem();
// The same from given uname fields and lsb_release program.
core::string GetOperatingSystemFrom(const utsname& names, const char* lsbReleasePath);

// The first "model name" of /proc/cpuinfo, and its first "cpu MHz" as whole MHz; empty and 0 when
// the file or the line is missing. Read on every call.
core::string GetProcessorType();
int GetProcessorFrequencyMHz();
// The same from another file in the format of /proc/cpuinfo.
core::string GetProcessorTypeFrom(const char* cpuInfoPath);
int GetProcessorFrequencyMHzFrom(const char* cpuInfoPath);

// Physical memory in MiB, at least 64.
int GetPhysicalMemoryMB();
// Memory in use in MiB after sysinfo (total less free); 0 after reporting "Could not retrieve
// amount of used RAM, using 0MB. (%s)".
int GetUsedMemoryMB();
// Memory in use in MiB after the page counts (physical less available).
int GetUsedMemoryFromPagesMB();

// The uname release, kept; null when uname fails.
const char* GetKernelRelease();
// major * 100 + minor of the uname release (4.15.0-20 gives 415); -1 when uname fails.
int GetKernelVersionNumber();
// The size of the running executable's file (its low 32 bits); 0 when it cannot be read.
std::uint32_t GetExecutableFileSize();
// The first line of /sys/class/net/eth0/address; empty without one.
core::string GetEth0MacAddress();
