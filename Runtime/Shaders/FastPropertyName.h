#pragma once
// FastPropertyName: a shader property name as the integer id that material, shader and property
// block code take. The process-wide property-name table interns each name once: equal names get
// the same id, plain ids counting up from 0 in order of first interning, the empty name first (id
// 0); "<noninit>" and an id never handed out read as -1 / "<noninit>". The table is created by a
// run-time initialiser (InitPropertyNameTable, at the start of the entry point) and freed by its
// clean-up. Static FastPropertyName objects of other units may Init before it exists: their
// requests wait in a queue (the name is kept as given, so it must be a literal) and are resolved in
// request order when the table is created. After that any thread may intern and look names up: the
// table sits behind a reader/writer spin lock, and names stay valid until the clean-up.
//
// Engine-supplied names (BuiltinShaderParams.h) take no plain id: they get their tagged id, the
// kind in the top two bits and the built-in's index below (a matrix or texture id is negative as a
// signed int); only -1 means no name.

struct FastPropertyName
{
    int index = -1;

    // The id of name, interned now when the table exists; before that the request is queued and
    // index is left as it is until the table resolves it.
    void Init(const char* name);
    bool IsValid() const { return index != -1; }
    // The interned name, or "<noninit>" for -1 and for an id the table never handed out.
    const char* GetName() const;
};

// The id of name, interning it; -1 before the table exists (nothing is queued) and for "<noninit>".
// For names not known before the table: property names read from files or given by scripts.
int PropertyNameToID(const char* name);

// The interned name of an id; null for -1 and for an id the table never handed out.
const char* PropertyIDToName(int id);

// A 28-bit hash of name: its CRC-32 (as zlib computes it) with the top four bits cleared. Needs
// no table.
int PropertyNameHash(const char* name);
// Sets *outId to the id of an interned name (engine-supplied ones included once interned) whose
// PropertyNameHash is hash, or -1; of several such names the one last in strcmp order.
void FindPropertyIdByHash(int* outId, int hash);

// The run-time initialiser and clean-up of the table, registered at order 0. Creating an existing
// table or freeing a missing one does nothing.
void InitPropertyNameTable();
void CleanupPropertyNameTable();
bool IsPropertyNameTableCreated();

// The number of requests the queue holds before the table exists; a request beyond it is refused
// with an error and its id stays -1.
constexpr int kMaxDeferredPropertyNames = 500;
