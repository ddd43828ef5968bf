#pragma once
// Which AES path new keys use. The hardware path (the processor's AES
// instructions) is chosen by default where the processor has it; tests and
// benchmarks select the table path to exercise it on its own. A cipher takes
// the selection when its key is set and keeps it until the next key.

namespace zh {

enum class AesPath {
    Table,
    Hardware
};

// Returns false, and changes nothing, when the hardware path is asked for on
// a processor without it.
bool SelectAesPath(AesPath path);

AesPath SelectedAesPath();

}  // namespace zh
