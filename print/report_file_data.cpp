#include "print/report_file_data.h"

#include "platform/file_manager.h"

std::uint32_t WriteFileDataHandler(void* record) {
    auto* write = static_cast<WriteFileDataRecord*>(record);
    if (write == nullptr || write->count == nullptr) return 0;
    write->result = static_cast<std::int16_t>(WriteToFile(write->reference, write->count, write->data));
    return 0;
}
