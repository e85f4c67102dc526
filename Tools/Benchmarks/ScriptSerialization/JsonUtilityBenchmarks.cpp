// JsonUtility's ToJson and FromJson of one C# object beside RapidJSON writing the same document
// from a native struct and parsing it in place into one (the floor), and beside simdjson parsing
// the same text into the native struct, on Debian's Mono through the embedding library. The
// object: four scalars and a string, 2,000 floats, 50 strings and a list of 200 structs.
//
// JsonUtility builds the class's command list on every call; the cases with the list cached show
// the run alone, so that the build is the difference:
//   ToJson/engine, FromJson/engine            as JsonUtility does it (list built, then run)
//   ToJsonRun/engine, FromJsonRun/engine      the run alone, the list cached with a script cache
//   ToJson/rapidjson, ToJsonRun/rapidjson     Writer over the native struct (the same text)
//   FromJson/rapidjson, FromJsonRun/rapidjson in-situ parse, then the native struct filled
//   FromJson/simdjson, FromJsonRun/simdjson   DOM parse of a padded copy, then the struct filled
// Every FromJson case starts from a fresh copy of the text (the in-place parsers decode into it).

#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <string>
#include <vector>

#include "Runtime/JSON/JSONReadScriptFields.h"
#include "Runtime/JSON/JSONReadTransfer.h"
#include "Runtime/JSON/JSONScriptFieldTables.h"
#include "Runtime/JSON/JSONWriteScriptFields.h"
#include "Runtime/JSON/JSONWriteTransfer.h"
#include "Runtime/JSON/JsonUtility.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Tools/Benchmarks/Common/ScriptSerializationHost.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
constexpr int kSamples = 2000;
constexpr int kTags = 50;
constexpr int kPoints = 200;

using scriptserializationhost::Fail;

struct NativePoint
{
    float x = 0;
    float y = 0;
    float z = 0;
    int id = 0;
};

struct NativeRecord
{
    int id = 0;
    float speed = 0;
    bool active = false;
    std::string title;
    std::vector<float> samples;
    std::vector<std::string> tags;
    std::vector<NativePoint> points;

    void Fill()
    {
        id = 42;
        speed = 1.25f;
        active = true;
        title = "record";
        samples.resize(kSamples);
        for (int i = 0; i < kSamples; ++i)
            samples[i] = i * 0.5f;
        tags.resize(kTags);
        for (int i = 0; i < kTags; ++i)
            tags[i] = "tag-" + std::to_string(i);
        points.resize(kPoints);
        for (int i = 0; i < kPoints; ++i)
            points[i] = {static_cast<float>(i), static_cast<float>(i + 1), static_cast<float>(i + 2), i};
    }
};

void WriteRapidJSON(const NativeRecord& record, rapidjson::StringBuffer& buffer)
{
    buffer.Clear();
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("id");
    writer.Int(record.id);
    writer.Key("speed");
    writer.Double(record.speed);
    writer.Key("active");
    writer.Bool(record.active);
    writer.Key("title");
    writer.String(record.title.c_str(), static_cast<rapidjson::SizeType>(record.title.size()));
    writer.Key("samples");
    writer.StartArray();
    for (float sample : record.samples)
        writer.Double(sample);
    writer.EndArray();
    writer.Key("tags");
    writer.StartArray();
    for (const std::string& tag : record.tags)
        writer.String(tag.c_str(), static_cast<rapidjson::SizeType>(tag.size()));
    writer.EndArray();
    writer.Key("points");
    writer.StartArray();
    for (const NativePoint& point : record.points)
    {
        writer.StartObject();
        writer.Key("x");
        writer.Double(point.x);
        writer.Key("y");
        writer.Double(point.y);
        writer.Key("z");
        writer.Double(point.z);
        writer.Key("id");
        writer.Int(point.id);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
}

// Arrays keep their storage when the count is the same, as the engine's reader keeps its arrays.
void ReadRapidJSON(char* text, NativeRecord& record)
{
    rapidjson::Document document;
    document.ParseInsitu(text);
    if (document.HasParseError() || !document.IsObject())
        Fail("RapidJSON did not parse the text");
    record.id = document["id"].GetInt();
    record.speed = static_cast<float>(document["speed"].GetDouble());
    record.active = document["active"].GetBool();
    record.title.assign(document["title"].GetString(), document["title"].GetStringLength());
    const rapidjson::Value& samples = document["samples"];
    record.samples.resize(samples.Size());
    for (rapidjson::SizeType i = 0; i < samples.Size(); ++i)
        record.samples[i] = static_cast<float>(samples[i].GetDouble());
    const rapidjson::Value& tags = document["tags"];
    record.tags.resize(tags.Size());
    for (rapidjson::SizeType i = 0; i < tags.Size(); ++i)
        record.tags[i].assign(tags[i].GetString(), tags[i].GetStringLength());
    const rapidjson::Value& points = document["points"];
    record.points.resize(points.Size());
    for (rapidjson::SizeType i = 0; i < points.Size(); ++i)
    {
        const rapidjson::Value& point = points[i];
        record.points[i] = {static_cast<float>(point["x"].GetDouble()), static_cast<float>(point["y"].GetDouble()),
                            static_cast<float>(point["z"].GetDouble()), point["id"].GetInt()};
    }
}

void ReadSimdjson(simdjson::dom::parser& parser, const std::string& text, NativeRecord& record)
{
    const simdjson::padded_string padded(text);
    simdjson::dom::element document;
    if (parser.parse(padded).get(document) != simdjson::SUCCESS)
        Fail("simdjson did not parse the text");
    record.id = static_cast<int>(std::int64_t(document["id"]));
    record.speed = static_cast<float>(double(document["speed"]));
    record.active = bool(document["active"]);
    record.title = std::string_view(document["title"]);
    const simdjson::dom::array samples = document["samples"];
    record.samples.resize(samples.size());
    std::size_t index = 0;
    for (simdjson::dom::element sample : samples)
        record.samples[index++] = static_cast<float>(double(sample));
    const simdjson::dom::array tags = document["tags"];
    record.tags.resize(tags.size());
    index = 0;
    for (simdjson::dom::element tag : tags)
        record.tags[index++] = std::string_view(tag);
    const simdjson::dom::array points = document["points"];
    record.points.resize(points.size());
    index = 0;
    for (simdjson::dom::element point : points)
        record.points[index++] = {static_cast<float>(double(point["x"])), static_cast<float>(double(point["y"])),
                                  static_cast<float>(double(point["z"])),
                                  static_cast<int>(std::int64_t(point["id"]))};
}

struct BenchmarkHost
{
    MonoClass* record = nullptr;
    MonoScriptCache* cache = nullptr;
    MonoObject* source = nullptr;
    MonoObject* target = nullptr;
    std::string text;
};
BenchmarkHost s_Host;

MonoObject* NewPinnedRecord()
{
    void* arguments[] = {const_cast<int*>(&kSamples), const_cast<int*>(&kTags), const_cast<int*>(&kPoints)};
    MonoObject* object = scriptserializationhost::NewPinnedFilled(s_Host.record, arguments, 3);
    if (object == nullptr)
        Fail("the record could not be made and filled");
    return object;
}

void StartHost()
{
    MonoImage* image = scriptserializationhost::StartHost("JsonUtilityBenchmarks");
    CreateJSONTransferTables();
    s_Host.record = mono_class_from_name(image, "MoxelBenchmarks", "JsonRecord");
    if (s_Host.record == nullptr)
        Fail("the benchmark record class is missing");
    s_Host.cache = new MonoScriptCache(s_Host.record, 0);
    s_Host.source = NewPinnedRecord();
    s_Host.target = NewPinnedRecord();
}

void EngineToJson(benchmark::State& state)
{
    core::string out;
    for (auto _ : state)
    {
        JsonToJsonCore(s_Host.source, out, false, 0);
        benchmark::DoNotOptimize(out.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s_Host.text.size()));
}

void EngineToJsonRun(benchmark::State& state)
{
    core::string out;
    for (auto _ : state)
    {
        JSONWriteTransfer writer(kJSONTransferFlag);
        TransferScriptFieldsJSONWrite(writer, s_Host.source, s_Host.record, s_Host.cache);
        writer.OutputToString(out, false);
        benchmark::DoNotOptimize(out.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s_Host.text.size()));
}

void RapidJSONToJson(benchmark::State& state)
{
    NativeRecord record;
    record.Fill();
    rapidjson::StringBuffer buffer;
    for (auto _ : state)
    {
        WriteRapidJSON(record, buffer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s_Host.text.size()));
}

void EngineFromJson(benchmark::State& state)
{
    std::string text;
    core::string error;
    for (auto _ : state)
    {
        text = s_Host.text;
        if (!JsonFromJsonOverwrite(text.data(), s_Host.target, error, 0))
            Fail("FromJson failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s_Host.text.size()));
}

void EngineFromJsonRun(benchmark::State& state)
{
    std::string text;
    for (auto _ : state)
    {
        text = s_Host.text;
        JSONReadTransfer reader(text.data(), 0, kMemTempAlloc, true);
        TransferScriptFieldsJSONRead(reader, s_Host.target, s_Host.record, s_Host.cache);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s_Host.text.size()));
}

void RapidJSONFromJson(benchmark::State& state)
{
    NativeRecord record;
    record.Fill();
    std::string text;
    for (auto _ : state)
    {
        text = s_Host.text;
        ReadRapidJSON(text.data(), record);
        benchmark::DoNotOptimize(record.points.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s_Host.text.size()));
}

void SimdjsonFromJson(benchmark::State& state)
{
    NativeRecord record;
    record.Fill();
    simdjson::dom::parser parser;
    for (auto _ : state)
    {
        ReadSimdjson(parser, s_Host.text, record);
        benchmark::DoNotOptimize(record.points.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s_Host.text.size()));
}

// Every side handles the same text: the engine's ToJson equals RapidJSON's, and what each reader
// takes from it writes the same text again.
void CheckSides()
{
    core::string engine;
    JsonToJsonCore(s_Host.source, engine, false, 0);
    NativeRecord native;
    native.Fill();
    rapidjson::StringBuffer buffer;
    WriteRapidJSON(native, buffer);
    s_Host.text.assign(engine.c_str(), engine.size());
    if (s_Host.text != buffer.GetString())
        Fail("the engine and RapidJSON write different text");
    std::string text = s_Host.text;
    core::string error;
    if (!JsonFromJsonOverwrite(text.data(), s_Host.target, error, 0))
        Fail("FromJson refused the text");
    core::string again;
    JsonToJsonCore(s_Host.target, again, false, 0);
    NativeRecord fromRapidJSON;
    text = s_Host.text;
    ReadRapidJSON(text.data(), fromRapidJSON);
    WriteRapidJSON(fromRapidJSON, buffer);
    const std::string rapidAgain = buffer.GetString();
    simdjson::dom::parser parser;
    NativeRecord fromSimdjson;
    ReadSimdjson(parser, s_Host.text, fromSimdjson);
    WriteRapidJSON(fromSimdjson, buffer);
    if (s_Host.text != again.c_str() || s_Host.text != rapidAgain || s_Host.text != buffer.GetString())
        Fail("a reader took other values from the text");
}
} // namespace

int main(int argc, char** argv)
{
    StartHost();
    CheckSides();
    benchmark::RegisterBenchmark("ToJson/engine", EngineToJson);
    benchmark::RegisterBenchmark("ToJson/rapidjson", RapidJSONToJson);
    benchmark::RegisterBenchmark("ToJsonRun/engine", EngineToJsonRun);
    benchmark::RegisterBenchmark("ToJsonRun/rapidjson", RapidJSONToJson);
    benchmark::RegisterBenchmark("FromJson/engine", EngineFromJson);
    benchmark::RegisterBenchmark("FromJson/rapidjson", RapidJSONFromJson);
    benchmark::RegisterBenchmark("FromJson/simdjson", SimdjsonFromJson);
    benchmark::RegisterBenchmark("FromJsonRun/engine", EngineFromJsonRun);
    benchmark::RegisterBenchmark("FromJsonRun/rapidjson", RapidJSONFromJson);
    benchmark::RegisterBenchmark("FromJsonRun/simdjson", SimdjsonFromJson);
    return RunRegisteredBenchmarks(argc, argv);
}
