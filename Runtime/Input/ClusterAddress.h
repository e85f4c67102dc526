#pragma once
// The addresses of the cluster's command line: "ip:port", optionally behind a prefix ending with
// "/" (udp://10.0.0.1:7000). The IP text lies between the prefix and the last ":" and the port text
// after it; both are made of decimal digits, full stops and asterisks only. An IP text starting
// with "*" means every local address and a port text starting with "*" port 0.

#include "Runtime/Core/Containers/String.h"

// The longest address, IP text and port text taken; longer ones are refused.
constexpr std::size_t kClusterAddressMaxLength = 127;
constexpr std::size_t kClusterIPMaxLength = 23;
constexpr std::size_t kClusterPortMaxLength = 5;

// False, with "Invalid IP format" (no ":") or "Invalid IP or Port" (another character, an empty,
// over-long or out-of-range part) reported.
bool ParseClusterAddress(const core::string& address, core::string& ip, int& port);
