// The bulk rows of the sample database, made by a generator of our own so that
// every build and every machine makes the same rows: a 64-bit generator with a
// fixed seed, no library distributions, money in whole cents, dates as days
// before the anchor day.
#pragma once

#include "platform/System.h"

#include <vector>

// splitmix64: small, fast and the same everywhere.
class TSampleRandom {
public:
  explicit TSampleRandom(UInt64 Seed) : FState(Seed) {}
  UInt64 Next();
  // 0 .. N-1 (N > 0).
  Integer Below(Integer N);
  // Lo .. Hi, both included.
  Integer Between(Integer Lo, Integer Hi) { return Lo + Below(Hi - Lo + 1); }

private:
  UInt64 FState;
};

struct TSampleCustomer {
  Integer Id;
  String Name, City, Region, Segment;
  Integer CreatedDaysAgo;
};

struct TSampleProduct {
  Integer Id;
  String Name, Category;
  Int64 PriceCents;
};

struct TSampleOrder {
  Integer Id, CustId, DaysAgo;
  String Status;
  Int64 AmountCents;  // the sum of its lines
};

struct TSampleOrderLine {
  Integer OrderId, LineNo, ProductId, Quantity;
  Int64 PriceCents, AmountCents;  // AmountCents = Quantity * PriceCents
};

struct TSampleDepartment {
  Integer Id;
  String Name, Location;
};

struct TSampleEmployee {
  Integer Id;
  String Name, Job;
  Integer MgrId;  // 0: none
  Integer HiredDaysAgo;
  Int64 SalaryCents;
  Integer DeptId;
};

struct TSampleRows {
  std::vector<TSampleCustomer> Customers;  // ids 100-699
  std::vector<TSampleProduct> Products;    // ids 4-200
  std::vector<TSampleOrder> Orders;        // ids 1-4000, over the last 730 days, of
                                           // customers 100-699 and products 4-200
  std::vector<TSampleOrderLine> OrderLines;
  std::vector<TSampleDepartment> Departments;
  std::vector<TSampleEmployee> Employees;
};

// Always the same rows; nothing depends on the anchor day.
TSampleRows GenerateSampleRows();
