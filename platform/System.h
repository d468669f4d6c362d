// Basic types of the class library, shared by every layer.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

// A byte string in the Windows-1252 code page: one byte is one character.
using String = std::string;
using AnsiString = std::string;

using Integer = std::int32_t;
using LongInt = std::int32_t;
using Cardinal = std::uint32_t;
using LongWord = std::uint32_t;
using DWORD = std::uint32_t;
using Word = std::uint16_t;
using Byte = std::uint8_t;
using Smallint = std::int16_t;
using ShortInt = std::int8_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Boolean = bool;
using Char = char;
using Pointer = void*;
using Extended = double;
using Single = float;
using Double = double;
// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;
// A pointer-sized integer.
using NativeInt = std::intptr_t;
using NativeUInt = std::uintptr_t;

// The root of the class library's exceptions.
class Exception : public std::exception {
public:
  explicit Exception(String msg = String()) : FMessage(std::move(msg)) {}
  ~Exception() override = default;
  const String& Message() const { return FMessage; }
  void SetMessage(const String& m) { FMessage = m; }
  const char* what() const noexcept override { return FMessage.c_str(); }
  virtual const char* ClassName() const { return "Exception"; }
  Integer HelpContext = 0;

private:
  String FMessage;
};

#define VELTRANE_EXCEPTION(Name, Base)                                       \
  class Name : public Base {                                                 \
  public:                                                                    \
    using Base::Base;                                                        \
    explicit Name(String msg = String()) : Base(std::move(msg)) {}           \
    const char* ClassName() const override { return #Name; }                 \
  }

// Silent exception: unwinds without a message box.
VELTRANE_EXCEPTION(EAbort, Exception);

[[noreturn]] inline void Abort() { throw EAbort("Operation aborted"); }
