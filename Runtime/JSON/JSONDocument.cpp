#include "Runtime/JSON/JSONDocument.h"

// NaN and the infinities are written as tokens. The indenting writer of this RapidJSON release
// ignores its flags argument, so the default flags carry it for both writers.
#define RAPIDJSON_WRITE_DEFAULT_FLAGS kWriteNanAndInfFlag

#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace
{
// Forwards the reader's events to the document and stops the parse where the nesting gets too deep.
class DepthLimitedHandler
{
public:
    explicit DepthLimitedHandler(JSONDocument& document) : m_Document(document) {}

    bool Null() { return m_Document.Null(); }
    bool Bool(bool b) { return m_Document.Bool(b); }
    bool Int(int i) { return m_Document.Int(i); }
    bool Uint(unsigned i) { return m_Document.Uint(i); }
    bool Int64(int64_t i) { return m_Document.Int64(i); }
    bool Uint64(uint64_t i) { return m_Document.Uint64(i); }
    bool Double(double d) { return m_Document.Double(d); }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool copy)
    {
        return m_Document.RawNumber(str, length, copy);
    }
    bool String(const char* str, rapidjson::SizeType length, bool copy)
    {
        return m_Document.String(str, length, copy);
    }
    bool Key(const char* str, rapidjson::SizeType length, bool copy) { return m_Document.Key(str, length, copy); }
    bool StartObject() { return Enter() && m_Document.StartObject(); }
    bool EndObject(rapidjson::SizeType memberCount)
    {
        --m_Depth;
        return m_Document.EndObject(memberCount);
    }
    bool StartArray() { return Enter() && m_Document.StartArray(); }
    bool EndArray(rapidjson::SizeType elementCount)
    {
        --m_Depth;
        return m_Document.EndArray(elementCount);
    }

private:
    bool Enter() { return ++m_Depth <= kMaxJSONNestingDepth; }

    JSONDocument& m_Document;
    unsigned m_Depth = 0;
};

template <unsigned parseFlags, typename InputStream>
class ParseGenerator
{
public:
    explicit ParseGenerator(InputStream& stream) : m_Stream(stream) {}

    bool operator()(JSONDocument& document)
    {
        rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JSONStackAllocator> reader;
        DepthLimitedHandler handler(document);
        result = reader.Parse<parseFlags>(m_Stream, handler);
        return !result.IsError();
    }

    rapidjson::ParseResult result;

private:
    InputStream& m_Stream;
};

// Not at full precision: this RapidJSON release's full-precision conversion fails on some
// numbers (zero mantissas with exponents, infinity tokens followed by one), so a double may read
// back one unit in the last place away from the one written.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNanAndInfFlag;

template <unsigned parseFlags, typename InputStream>
rapidjson::ParseResult Parse(JSONDocument& document, InputStream& stream)
{
    ParseGenerator<parseFlags, InputStream> generator(stream);
    document.Populate(generator);
    return generator.result;
}

template <unsigned parseFlags>
rapidjson::ParseResult ParseText(JSONDocument& document, char* text, bool inSitu)
{
    if (inSitu)
    {
        rapidjson::InsituStringStream stream(text);
        return Parse<parseFlags | rapidjson::kParseInsituFlag>(document, stream);
    }
    rapidjson::StringStream stream(text);
    return Parse<parseFlags>(document, stream);
}
} // namespace

rapidjson::ParseResult ParseJSONDocument(JSONDocument& document, char* text, bool inSitu)
{
    return ParseText<kParseFlags>(document, text, inSitu);
}

void WriteJSONText(const JSONValue& value, bool pretty, core::string& out)
{
    typedef rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JSONStackAllocator> Buffer;
    Buffer buffer;
    if (pretty)
    {
        rapidjson::PrettyWriter<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JSONStackAllocator>
            writer(buffer);
        writer.SetIndent(' ', 4);
        value.Accept(writer);
    }
    else
    {
        rapidjson::Writer<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JSONStackAllocator>
            writer(buffer);
        value.Accept(writer);
    }
    out.assign(buffer.GetString(), buffer.GetSize());
}
