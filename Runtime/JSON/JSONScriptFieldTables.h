#pragma once
// The JSON visitors' field transfer tables and their command lists in every class's serialization
// cache. The tables name classes of the loaded domain, so they are built again after every
// assembly (re)load, after the stream visitors' tables.

// Builds and registers the tables of the JSON writer and reader for the current domain.
void CreateJSONTransferTables();

// Adds the JSON reader's and writer's lists to every new serialization cache, or stops doing so.
void RegisterJSONCommandListBuilder();
void UnregisterJSONCommandListBuilder();
