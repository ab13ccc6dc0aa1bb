// The configuration: "ferg.cfg" and the file it names.
#pragma once

void read_config();
