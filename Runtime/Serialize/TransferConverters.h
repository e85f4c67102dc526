#pragma once
// The process-wide table of safe-read converters: for a (stored type name, new type name) pair,
// the function that reads a stored scalar of the old type (swapped under kTransferSwapEndianess)
// and writes it as the new type. SafeReadTransfer::BeginField hands the matching converter to the
// body when a field's stored type differs. The table is filled on the main thread at start-up
// (when the persistent object manager is created) and only read afterwards, from any thread.
// Type names are compared byte-wise and referred to, not copied: register texts that live for
// the whole run.

#include "Runtime/Serialize/SafeReadTransfer.h"

// The table exists between these two; the run-time initialisation entries of this file call
// them. Registering before initialisation creates it.
void InitializeTypeConverterTable();
void CleanupTypeConverterTable();

// Inserts the pair, or replaces the function of an existing pair.
void RegisterTypeConverter(const char* storedType, const char* newType, ConversionFunction* function);
// The converter of the pair, or null.
ConversionFunction* FindTypeConverter(const char* storedType, const char* newType);

// The engine's 79 converters: float to double, double to float, int to float; every integer and
// bool type among UInt64, int, unsigned int, UInt16, SInt16, UInt8, SInt8 and bool to the
// integer types UInt64, SInt64, int, unsigned int, UInt16, SInt16, UInt8, SInt8 (widened by the
// stored type's signedness, narrowed to the low bits) and to bool (non-zero gives 1; a bool's
// own byte is copied); and stored class IDs (SInt16, UInt16, int, unsigned int) to "Type*".
// A stored SInt64 has no converters.
void RegisterTypeConverters();
void ClearTypeConverters();
