/*
 * Ties each input format's names to the SRecord function that creates its reader, in one constant
 * table handed out as a span. Nothing is opened or read here: a row holds only a pointer to a
 * create function, and the file is touched no sooner than a caller calls it with a file name. The
 * order of the rows is part of the result, since guessing a format takes the first reader that
 * succeeds. The rows are never changed, so callers share the one table.
 */
#include "formats/srecord_formats.h"

#include <srecord/input/file/aomf.h>
#include <srecord/input/file/ascii_hex.h>
#include <srecord/input/file/atmel_generic.h>
#include <srecord/input/file/brecord.h>
#include <srecord/input/file/cosmac.h>
#include <srecord/input/file/dec_binary.h>
#include <srecord/input/file/emon52.h>
#include <srecord/input/file/fairchild.h>
#include <srecord/input/file/fastload.h>
#include <srecord/input/file/formatted_binary.h>
#include <srecord/input/file/four_packed_code.h>
#include <srecord/input/file/intel.h>
#include <srecord/input/file/logisim.h>
#include <srecord/input/file/mif.h>
#include <srecord/input/file/mips_flash.h>
#include <srecord/input/file/mos_tech.h>
#include <srecord/input/file/msbin.h>
#include <srecord/input/file/needham.h>
#include <srecord/input/file/os65v.h>
#include <srecord/input/file/ppb.h>
#include <srecord/input/file/ppx.h>
#include <srecord/input/file/signetics.h>
#include <srecord/input/file/spasm.h>
#include <srecord/input/file/spectrum.h>
#include <srecord/input/file/stewie.h>
#include <srecord/input/file/tektronix.h>
#include <srecord/input/file/tektronix_extended.h>
#include <srecord/input/file/ti_tagged.h>
#include <srecord/input/file/ti_tagged_16.h>
#include <srecord/input/file/ti_txt.h>
#include <srecord/input/file/trs80.h>
#include <srecord/input/file/vmem.h>
#include <srecord/input/file/wilson.h>

namespace kavor {

// The span only points at the table and owns nothing. It stays valid after the return because the
// table is static and its strings are literals; with a plain local array it would dangle. The
// using directive stays inside the function so that SRecord's names don't spill into kavor.
std::span<const SRecordReader> SRecordReaders() {
  using namespace srecord;
  // The first three fields of a row are all string views, so swapping two of them still compiles.
  // A create function must fit the one-argument pointer type, so a byte order can't be passed
  // along: MIPS Flash has a row for each order, create_be and create_le. Several aliases share one
  // row, as "s19" and "mot" both stand for the srec reader. After the first two rows the names run
  // alphabetically up to the catch-all readers at the end.
  static const SRecordReader kReaders[] = {
      {"ihex", "intel hex", "Intel HEX", input_file_intel::create},
      {"srec", "motorola s19 s28 s37 mot", "Motorola S-record", input_file_motorola::create},
      {"aomf", "", "Intel AOMF", input_file_aomf::create},
      {"ascii-hex", "", "ASCII-Hex", input_file_ascii_hex::create},
      {"atmel-generic", "", "Atmel Generic", input_file_atmel_generic::create_be},
      {"brecord", "", "Freescale MC68EZ328 B-record", input_file_brecord::create},
      {"cosmac", "", "RCA Cosmac", input_file_cosmac::create},
      {"dec-binary", "", "DEC Binary", input_file_dec_binary::create},
      {"emon52", "", "Elektor Monitor (EMON52)", input_file_emon52::create},
      {"fairchild", "", "Fairchild Fairbug", input_file_fairchild::create},
      {"fast-load", "", "LSI Logic Fast Load", input_file_fastload::create},
      {"formatted-binary", "", "Formatted Binary", input_file_formatted_binary::create},
      {"four-packed-code", "", "Four Packed Code", input_file_four_packed_code::create},
      {"logisim", "", "Logisim", input_file_logisim::create},
      {"mif", "", "Memory Initialization File (MIF)", input_file_mif::create},
      {"mips-flash-be", "", "MIPS Flash, big-endian", input_file_mips_flash::create_be},
      {"mips-flash-le", "", "MIPS Flash, little-endian", input_file_mips_flash::create_le},
      {"mos-tech", "", "MOS Technology", input_file_mos_tech::create},
      {"msbin", "", "Windows CE Binary Image (MsBin)", input_file_msbin::create},
      {"ppb", "", "Stag Prom Programmer binary (PPB)", input_file_ppb::create},
      {"ppx", "", "Stag Prom Programmer hex (PPX)", input_file_ppx::create},
      {"signetics", "", "Signetics", input_file_signetics::create},
      {"spasm-be", "spasm", "SPASM, big-endian", input_file_spasm::create_be},
      {"spectrum", "", "Spectrum", input_file_spectrum::create},
      {"stewie", "", "Stewie", input_file_stewie::create},
      {"tektronix", "", "Tektronix", input_file_tektronix::create},
      {"tektronix-extended", "", "Tektronix Extended", input_file_tektronix_extended::create},
      {"ti-tagged", "", "Texas Instruments Tagged", input_file_ti_tagged::create},
      {"ti-tagged-16", "", "Texas Instruments SDSMAC (320)", input_file_ti_tagged_16::create},
      {"ti-txt", "", "Texas Instruments TI-TXT", input_file_ti_txt::create},
      {"trs80", "", "Radio Shack TRS-80", input_file_trs80::create},
      {"vmem", "", "Verilog VMEM", input_file_vmem::create},
      {"wilson", "", "Wilson", input_file_wilson::create},
      // Readers that take almost any text: tried last.
      {"needham", "", "Needham Hex", input_file_needham::create},
      {"ohio-scientific", "os65v", "Ohio Scientific", input_file_os65v::create},
  };
  // The span takes its length from the array, so a new row needs no count changed.
  return kReaders;
}

}  // namespace kavor
