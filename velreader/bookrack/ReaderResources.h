#pragma once

// Registers the reader's pictures (program icon, bookrack background). The
// library is static, so its resources are linked in only when code refers to
// them. Safe to call any number of times.
void initReaderResources();
