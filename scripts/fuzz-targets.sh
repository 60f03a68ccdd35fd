# Sourced by the fuzz scripts: the libFuzzer targets, each with its seed
# corpus under fuzz/corpus/ and its dictionary under fuzz/.
declare -A corpora=(
    [packet_reader_fuzzer]=packet_reader
    [packet_deserialize_fuzzer]=packet_deserialize
    [wire_json_fuzzer]=wire_json
    [devserver_connection_fuzzer]=devserver_connection
)
declare -A dictionaries=(
    [packet_reader_fuzzer]=packets.dict
    [packet_deserialize_fuzzer]=packets.dict
    [wire_json_fuzzer]=wire_json.dict
    [devserver_connection_fuzzer]=packets.dict
)
all_targets=(packet_reader_fuzzer packet_deserialize_fuzzer wire_json_fuzzer devserver_connection_fuzzer)
