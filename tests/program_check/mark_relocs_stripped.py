#!/usr/bin/python3
"""Sets IMAGE_FILE_RELOCS_STRIPPED in the header of the given exe, which keeps its relocations."""
import sys

import pefile

pe = pefile.PE(sys.argv[1])
pe.FILE_HEADER.Characteristics |= pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"]
data = pe.write()
pe.close()
with open(sys.argv[1], "wb") as f:
    f.write(data)
