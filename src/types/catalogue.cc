#include "types/catalogue.h"

namespace kavor {

namespace {

using F = ProgramFamily;
using V = ProgramVoltage;

constexpr std::array<EpromType, kTypeCount> kCatalogue{{
    {1, '1', "(1) = 2716           (VPP 25V  )", "2716  ", "25V", 0x7FF, 25, F::k2716, V::k25V},
    {2, '2', "(2) = 2716A,27C16    (VPP 12.5V)", "2716  ", "12.5V", 0x7FF, 25, F::k2716, V::k12V5},
    {3, '3', "(3) = 2732          *(VPP 25V  )", "2732  ", "25V", 0xFFF, 10, F::k2732, V::k25V},
    {4, '4', "(4) = 2732A          (VPP 21V  )", "2732A ", "21V", 0xFFF, 10, F::k2732, V::k21V},
    {5, '5', "(5) = 2732S,27C32    (VPP 12.5V)", "2732S ", "12.5V", 0xFFF, 10, F::k2732, V::k12V5},
    {6, '6', "(6) = 2764          *(VPP 21V  )", "2764  ", "21V", 0x1FFF, 8, F::k2764, V::k21V},
    {7, '7', "(7) = 2764A,27C64    (VPP 12.5V)", "2764A ", "12.5V", 0x1FFF, 8, F::k2764, V::k12V5},
    {8, '8', "(8) = 27128         *(VPP 21V  )", "27128 ", "21V", 0x3FFF, 4, F::k2764, V::k21V},
    {9, '9', "(9) = 27128A,27C128  (VPP 12.5V)", "27128A", "12.5V", 0x3FFF, 4, F::k2764, V::k12V5},
    {10, 'A', "(A) = 27256         *(VPP 21V  )", "27256 ", "21V", 0x7FFF, 2, F::k27256, V::k21V},
    {11, 'B', "(B) = 27256A,27C256  (VPP 12.5V)", "27256A", "12.5V", 0x7FFF, 2, F::k27256,
     V::k12V5},
    {12, 'C', "(C) = 27512         *(VPP 21V  )", "27512 ", "21V", 0xFFFF, 2, F::k27512, V::k21V},
    {13, 'D', "(D) = 27512A,27C512  (VPP 12.5V)", "27512A", "12.5V", 0xFFFF, 2, F::k27512,
     V::k12V5},
    {14, 'E', "(E) = 27100          (VPP 12.5V)", "27100 ", "12.5V", 0x1FFFF, 1, F::k27100,
     V::k12V5},
    {15, 'F', "(F) = 27101          (VPP 12.5V)", "27101 ", "12.5V", 0x1FFFF, 1, F::k27100,
     V::k12V5},
}};

}  // namespace

const std::array<EpromType, kTypeCount>& TypeCatalogue() {
  return kCatalogue;
}

const EpromType* FindType(int type_index) {
  if (type_index < 1 || type_index > kTypeCount) return nullptr;
  return &kCatalogue[type_index - 1];
}

int TypeIndexForKey(uint8_t key) {
  int n = key - 0x30;
  if (n > 9) {
    n -= 7;
    if (n < 10) return 0;
  }
  if (n > 15 || n < 1) return 0;
  return n;
}

}  // namespace kavor
