/*
 * Generates the sample's customers, products, orders with their lines, departments and employees
 * in memory, with amounts in cents and dates as days before the anchor day. All random choices
 * come from one generator with a fixed seed, handed from step to step. Every draw therefore shifts
 * those after it: adding, removing or moving one changes the rows generated later. The steps also
 * depend on each other's id ranges, since orders pick customers by number and find products by
 * their position in the list.
 */
#include "samples/SampleRows.h"

#include <algorithm>

// This is the SplitMix64 generator. The state moves on by an odd constant, so it takes all 2^64
// values before it repeats, and the shifts and multiplications scramble a copy of it. The unsigned
// arithmetic is meant to wrap around.
UInt64 TSampleRandom::Next() {
  UInt64 z = (FState += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Scales a 64-bit draw to 0..N-1 by taking the upper half of the 128-bit product, without a
// division. For N = 10 a draw of 2^63, half the range, gives 5. N must be positive. Each call uses
// exactly one draw.
Integer TSampleRandom::Below(Integer N) {
  return static_cast<Integer>((static_cast<unsigned __int128>(Next()) * static_cast<UInt64>(N)) >> 64);
}

namespace {

constexpr UInt64 kSeed = 0x5645'4C54'5241'4E45ULL;  // fixed: the sample never changes between runs

// Names read naturally in pairs; none of the first words begins with "Arden", which
// only the hand-written customers use.
const char* const kNameFirst[] = {
    "Ashby",    "Barlow",   "Calder",  "Denton",   "Elmwood",  "Fenwick", "Garside", "Hartley",
    "Ingram",   "Jessop",   "Kendal",  "Lowther",  "Marsden",  "Norbury", "Oakley",  "Pickering",
    "Quarmby",  "Redmond",  "Selby",   "Thornton", "Ulverley", "Vickers", "Whitby",  "Yardley",
    "Brampton", "Castleford", "Dunmore", "Farrow", "Greaves", "Holloway"};
// The 30 first words and these 20 second words make 600 pairs, exactly one for each customer id
// from 100 to 699. MakeCustomers indexes the pairs by id, so shortening either list would make it
// read past the end.
const char* const kNameSecond[] = {
    "Plumbing",        "Heating",       "Builders",       "Property Care", "Maintenance",
    "Construction",    "Bathrooms",     "Installations",  "Trade Supplies", "Housing",
    "Developments",    "Gas Services",  "Joinery",        "Estates",       "Renovations",
    "Facilities",      "Contractors",   "Kitchens",       "Drainage",      "Engineering"};

// City and region are drawn as a pair, so a city always comes with the same region.
struct TCityRegion {
  const char* City;
  const char* Region;
};
// Each region has six cities, which makes the four regions equally likely in a uniform draw.
const TCityRegion kCities[] = {
    {"Leeds", "NORTH"},       {"York", "NORTH"},         {"Newcastle", "NORTH"},  {"Sheffield", "NORTH"},
    {"Durham", "NORTH"},      {"Hull", "NORTH"},         {"Bristol", "SOUTH"},    {"Exeter", "SOUTH"},
    {"Brighton", "SOUTH"},    {"Southampton", "SOUTH"},  {"Plymouth", "SOUTH"},   {"Bath", "SOUTH"},
    {"Norwich", "EAST"},      {"Cambridge", "EAST"},     {"Ipswich", "EAST"},     {"Colchester", "EAST"},
    {"Peterborough", "EAST"}, {"Lincoln", "EAST"},       {"Cardiff", "WEST"},     {"Gloucester", "WEST"},
    {"Hereford", "WEST"},     {"Swansea", "WEST"},       {"Shrewsbury", "WEST"},  {"Worcester", "WEST"}};

// The order matters: MakeCustomers picks from this list by index to give each segment its share.
const char* const kSegments[] = {"RETAIL", "WHOLESALE", "TRADE", "PUBLIC"};

// One product is made per size, named "Name Size". BaseCents is the price of the first size before
// the random variation, and each further size adds 30 percent of it, so sizes are listed from
// cheap to dear.
struct TProductStem {
  const char* Category;
  const char* Name;
  std::vector<const char*> Sizes;
  Int64 BaseCents;
};

// Built at the first call and kept until the program ends, so the returned reference stays valid.
// The order of the entries sets the product ids and, through the draws, the prices. The sizes must
// add up to at least 197, because MakeOrders expects every id from 4 to 200.
const std::vector<TProductStem>& ProductStems() {
  static const std::vector<TProductStem> stems = {
      {"PIPES", "Copper pipe", {"22mm", "28mm", "35mm", "42mm", "54mm"}, 1450},
      {"PIPES", "Waste pipe", {"32mm", "40mm", "50mm"}, 520},
      {"PIPES", "Soil pipe", {"110mm 3m", "110mm 4m"}, 2490},
      {"PIPES", "Barrier pipe", {"10mm", "15mm", "22mm"}, 1890},
      {"PIPES", "MDPE pipe", {"20mm", "25mm", "32mm"}, 4200},
      {"FITTINGS", "Copper elbow", {"15mm", "22mm", "28mm"}, 95},
      {"FITTINGS", "Copper tee", {"15mm", "22mm", "28mm"}, 140},
      {"FITTINGS", "Compression elbow", {"15mm", "22mm", "28mm"}, 310},
      {"FITTINGS", "Compression coupler", {"15mm", "22mm", "28mm"}, 260},
      {"FITTINGS", "Push-fit elbow", {"10mm", "15mm", "22mm"}, 290},
      {"FITTINGS", "Push-fit tee", {"10mm", "15mm", "22mm"}, 380},
      {"FITTINGS", "Reducer", {"22-15mm", "28-22mm", "35-28mm"}, 180},
      {"FITTINGS", "Tank connector", {"15mm", "22mm", "28mm"}, 450},
      {"FITTINGS", "Waste elbow", {"32mm", "40mm", "50mm"}, 160},
      {"FITTINGS", "Pipe clip", {"15mm 10pk", "22mm 10pk", "28mm 10pk"}, 230},
      {"VALVES", "Brass valve", {"15mm", "28mm"}, 3990},
      {"VALVES", "Gate valve", {"15mm", "22mm", "28mm"}, 890},
      {"VALVES", "Ball valve", {"15mm", "22mm", "28mm"}, 760},
      {"VALVES", "Check valve", {"15mm", "22mm"}, 690},
      {"VALVES", "Isolating valve", {"15mm", "22mm"}, 340},
      {"VALVES", "Radiator valve", {"10mm pair", "15mm pair"}, 1250},
      {"VALVES", "Thermostatic valve", {"10mm", "15mm"}, 1890},
      {"VALVES", "Pressure valve", {"3 bar", "6 bar"}, 2450},
      {"SEALANTS", "PTFE tape", {"25m", "gas 5m"}, 150},
      {"SEALANTS", "Silicone sealant", {"white", "clear", "grey"}, 495},
      {"SEALANTS", "Jointing compound", {"200g", "400g"}, 420},
      {"SEALANTS", "Flux paste", {"100g", "250g"}, 560},
      {"SEALANTS", "Solder wire", {"250g", "500g"}, 1890},
      {"SEALANTS", "Thread sealant", {"50ml", "250ml"}, 780},
      {"TOOLS", "Pipe cutter", {"15mm", "15-22mm", "28mm"}, 990},
      {"TOOLS", "Pipe bender", {"15mm", "15-22mm"}, 3450},
      {"TOOLS", "Blowtorch", {"standard", "pro"}, 3990},
      {"TOOLS", "Adjustable spanner", {"200mm", "300mm"}, 1490},
      {"TOOLS", "Basin wrench", {"fixed", "telescopic"}, 1690},
      {"TOOLS", "Pipe wrench", {"250mm", "350mm", "450mm"}, 1790},
      {"TOOLS", "Drain rods", {"set of 6", "set of 10"}, 2990},
      {"TOOLS", "Deburring tool", {"15-28mm", "6-54mm"}, 890},
      {"HEATING", "Radiator", {"600x800", "600x1000", "600x1200", "450x1400"}, 6990},
      {"HEATING", "Towel rail", {"500x800", "500x1200"}, 7490},
      {"HEATING", "Combi boiler", {"24kW", "30kW", "35kW"}, 89900},
      {"HEATING", "Expansion vessel", {"8l", "12l", "18l"}, 3290},
      {"HEATING", "Cylinder thermostat", {"standard", "dual"}, 2890},
      {"HEATING", "Programmer", {"7-day", "wireless"}, 5490},
      {"HEATING", "Room thermostat", {"dial", "digital"}, 3490},
      {"HEATING", "Inhibitor", {"500ml", "1l"}, 1190},
      {"SANITARY", "Basin mixer", {"chrome", "black"}, 5990},
      {"SANITARY", "Bath mixer", {"chrome", "black"}, 7990},
      {"SANITARY", "WC pan", {"close coupled", "back to wall"}, 8990},
      {"SANITARY", "Cistern", {"dual flush", "low level"}, 6490},
      {"SANITARY", "Shower valve", {"manual", "thermostatic"}, 9490},
      {"SANITARY", "Shower head", {"150mm", "250mm"}, 2490},
      {"SANITARY", "Bottle trap", {"32mm", "40mm"}, 690},
      {"SANITARY", "Bath trap", {"40mm", "40mm slim"}, 890},
      {"SANITARY", "Flexible connector", {"300mm", "500mm"}, 450},
      {"PUMPS", "Circulating pump", {"standard", "high head"}, 11900},
      {"PUMPS", "Shower pump", {"1.5 bar", "2 bar", "3 bar"}, 18900},
      {"PUMPS", "Condensate pump", {"small", "large"}, 6990},
      {"PIPES", "Plastic pipe", {"15mm 3m", "22mm 3m", "28mm 3m"}, 690},
      {"PIPES", "Overflow pipe", {"21.5mm", "32mm"}, 320},
      {"FITTINGS", "Straight connector", {"15mm", "22mm", "28mm"}, 85},
      {"FITTINGS", "Stop end", {"15mm", "22mm"}, 120},
      {"FITTINGS", "Wall plate elbow", {"15mm", "22mm"}, 390},
      {"FITTINGS", "Cross tee", {"15mm", "22mm"}, 420},
      {"FITTINGS", "Swivel connector", {"15mm", "22mm"}, 360},
      {"FITTINGS", "Waste tee", {"32mm", "40mm", "50mm"}, 210},
      {"FITTINGS", "Pipe insulation", {"15mm 1m", "22mm 1m", "28mm 1m"}, 120},
      {"FITTINGS", "Solder ring elbow", {"15mm", "22mm", "28mm"}, 130},
      {"VALVES", "Float valve", {"side entry", "bottom entry"}, 1190},
      {"VALVES", "Drain cock", {"15mm", "22mm"}, 290},
      {"VALVES", "Mixing valve", {"15mm", "22mm"}, 4590},
      {"VALVES", "Zone valve", {"22mm", "28mm"}, 5890},
      {"VALVES", "Gas cock", {"15mm", "22mm"}, 890},
      {"SEALANTS", "Leak sealer", {"500ml", "1l"}, 1490},
      {"SEALANTS", "Pipe cleaner", {"100ml", "500ml"}, 390},
      {"TOOLS", "Spirit level", {"600mm", "1200mm"}, 1990},
      {"TOOLS", "Tape measure", {"5m", "8m"}, 890},
      {"TOOLS", "Hole saw", {"32mm", "51mm", "64mm"}, 990},
      {"TOOLS", "Drain unblocker", {"1l", "2l"}, 690},
      {"HEATING", "Radiator bracket", {"pair", "universal"}, 590},
      {"HEATING", "Magnetic filter", {"22mm", "28mm"}, 8990},
      {"HEATING", "Flue kit", {"horizontal", "vertical"}, 10900},
      {"HEATING", "Immersion heater", {"11in", "14in", "27in"}, 1890},
      {"HEATING", "Hot water cylinder", {"120l", "150l", "210l"}, 32900},
      {"SANITARY", "Toilet seat", {"white", "soft close"}, 2490},
      {"SANITARY", "Basin", {"500mm", "600mm"}, 5490},
      {"SANITARY", "Shower tray", {"800x800", "900x900", "1200x800"}, 12900},
      {"SANITARY", "Kitchen tap", {"chrome", "brushed"}, 6990},
      {"SANITARY", "Sink waste", {"standard", "overflow"}, 790},
  };
  return stems;
}

void MakeCustomers(TSampleRandom& R, TSampleRows& Rows) {
  std::vector<String> names;
  for (const char* a : kNameFirst)
    for (const char* b : kNameSecond) names.push_back(String(a) + " " + b);
  // A Fisher-Yates shuffle from the end: each position swaps with a random one at or before it,
  // itself included. It reorders the names without repeating any, so customer names stay unique.
  for (size_t i = names.size() - 1; i > 0; --i)
    std::swap(names[i], names[static_cast<size_t>(R.Below(static_cast<Integer>(i + 1)))]);
  for (Integer id = 100; id <= 699; ++id) {
    const TCityRegion& c = kCities[R.Below(std::size(kCities))];
    // retail and trade customers are the many, public bodies the few
    Integer s = R.Below(10);
    // Of the ten values, 0-3 give RETAIL, 4-5 WHOLESALE, 6-8 TRADE and 9 PUBLIC: 40, 20, 30 and 10
    // percent.
    const char* segment = kSegments[s < 4 ? 0 : s < 6 ? 1 : s < 9 ? 2 : 3];
    // The creation day is drawn from 760 days back or more, while the oldest order is 729 days
    // old, so no customer orders before being created.
    Rows.Customers.push_back({id, names[static_cast<size_t>(id - 100)], c.City, c.Region, segment,
                              R.Between(760, 2600)});
  }
}

void MakeProducts(TSampleRandom& R, TSampleRows& Rows) {
  // Ids run without gaps from 4 until the loop's limit of 200, so a product's index in
  // Rows.Products is its id minus 4. MakeOrders looks prices up that way.
  Integer id = 4;
  for (const TProductStem& s : ProductStems())
    for (size_t k = 0; k < s.Sizes.size() && id <= 200; ++k) {
      // larger sizes cost more; prices end in 0 or 5 cents
      Int64 cents = s.BaseCents * (100 + 30 * static_cast<Int64>(k)) / 100;
      // Varies the price by up to 8 percent either way. The 28mm copper pipe starts at 1450 * 130
      // / 100 = 1885; a draw of 97 makes it 1828, which the next line lowers to 1825.
      cents = cents * R.Between(92, 108) / 100;
      // Integer division rounds down to a multiple of 5, and the minimum keeps a very low price
      // from becoming zero.
      cents = std::max<Int64>(5, cents / 5 * 5);
      Rows.Products.push_back({id++, String(s.Name) + " " + s.Sizes[k], s.Category, cents});
    }
}

// Recent orders are still open or shipped; older ones are invoiced; a few of
// every age were cancelled.
const char* StatusFor(TSampleRandom& R, Integer DaysAgo) {
  // Drawn once whatever the age, so the age limits below can change without shifting later draws.
  Integer p = R.Below(100);
  // The limits are cumulative: in the first week 70 percent are open, 20 shipped and 10 cancelled.
  if (DaysAgo <= 7) return p < 70 ? "OPEN" : p < 90 ? "SHIPPED" : "CANCELLED";
  // From day 8 to 30: 25 percent open, 50 shipped, 20 invoiced and 5 cancelled.
  if (DaysAgo <= 30) return p < 25 ? "OPEN" : p < 75 ? "SHIPPED" : p < 95 ? "INVOICED" : "CANCELLED";
  // From day 31 to 90: 5 percent open, 25 shipped, 65 invoiced and 5 cancelled.
  if (DaysAgo <= 90) return p < 5 ? "OPEN" : p < 30 ? "SHIPPED" : p < 95 ? "INVOICED" : "CANCELLED";
  return p < 93 ? "INVOICED" : "CANCELLED";
}

// Needs the products already in Rows, since each line copies its price from there. Customers are
// referred to by number only, within the range that MakeCustomers fills.
void MakeOrders(TSampleRandom& R, TSampleRows& Rows) {
  // Spreads the orders evenly, five or six a day: order 1 falls 729 days before the anchor day and
  // order 4000 on the day itself.
  constexpr Integer kOrders = 4000, kDays = 730;
  for (Integer i = 1; i <= kOrders; ++i) {
    // ids follow the dates, as a sequence would give them
    Integer daysAgo = kDays - 1 - (i - 1) * kDays / kOrders;
    // a tenth of the customers (the key accounts) place about a third of the orders
    Integer cust = R.Below(3) == 0 ? 100 + 10 * R.Below(60) : R.Between(100, 699);
    // The amount starts at zero and is summed from the lines below, so an order's total always
    // equals its lines.
    TSampleOrder o{i, cust, daysAgo, StatusFor(R, daysAgo), 0};
    // Products already on this order; a repeated draw is thrown away, so no product appears on two
    // lines of one order.
    std::vector<Integer> used;
    // The number of lines cycles with the id: order 1 has two, order 4 has five, order 5 has one.
    // That averages three an order, 12000 lines in all.
    for (Integer line = 1; line <= 1 + i % 5; ++line) {
      Integer pid;
      do pid = R.Between(4, 200);
      while (std::find(used.begin(), used.end(), pid) != used.end());
      used.push_back(pid);
      Int64 price = Rows.Products[static_cast<size_t>(pid - 4)].PriceCents;
      // Cheap goods sell in larger numbers. Prices are in cents, so the steps lie at 5.00 and
      // 50.00: a product at 4.95 gets the 5 to 60 range, one at 5.00 the 1 to 20 range.
      Integer qty = price < 500 ? R.Between(5, 60) : price < 5000 ? R.Between(1, 20) : R.Between(1, 3);
      Rows.OrderLines.push_back({i, line, pid, qty, price, qty * price});
      o.AmountCents += qty * price;
    }
    Rows.Orders.push_back(o);
  }
}

// One department and how to staff it. Staff includes the head, and SalaryCents is the base from
// which each salary is worked out.
struct TDepartmentPlan {
  Integer Id;
  const char* Name;
  const char* Location;
  Integer Staff;
  const char* Job;
  Int64 SalaryCents;
};

// Management first: its head, the first employee, is the managing director.
const TDepartmentPlan kDepartments[] = {
    {80, "Management", "Leeds", 5, "DIRECTOR", 7200000},
    {10, "Sales", "Leeds", 22, "SALES REP", 2850000},
    {20, "Warehouse", "Wakefield", 30, "WAREHOUSE OPERATIVE", 2300000},
    {30, "Purchasing", "Leeds", 10, "BUYER", 3100000},
    {40, "Accounts", "Leeds", 12, "ACCOUNTS CLERK", 2650000},
    {50, "Transport", "Wakefield", 18, "DRIVER", 2700000},
    {60, "Customer Service", "Bristol", 16, "ADVISOR", 2400000},
    {70, "IT", "Leeds", 7, "ANALYST", 3900000},
};

// Given and family names are drawn independently, so two employees can share a full name; the id
// is what tells them apart.
const char* const kGiven[] = {"Alice",  "Ben",    "Chloe", "Daniel", "Emma",  "Faisal", "Grace", "Harry",
                              "Isla",   "Jack",   "Kiran", "Laura",  "Mohammed", "Nina", "Oliver", "Priya",
                              "Rachel", "Sam",    "Tom",   "Uma",    "Victor", "Wendy", "Yusuf", "Zoe"};
const char* const kFamily[] = {"Walker", "Patel", "Hughes", "Clarke", "Turner", "Baker", "Khan",  "Wright",
                               "Evans",  "Green", "Hall",   "Wood",   "Jackson", "Shaw", "Lloyd", "Begum",
                               "Marsh",  "Foster", "Dixon", "Rees"};

// Numbers the employees from 1001 across all departments. Management takes 1001 to 1005, so the
// head of Sales is 1006 and reports to 1001, while the sales reps 1007 to 1027 report to 1006.
void MakeStaff(TSampleRandom& R, TSampleRows& Rows) {
  Integer id = 1001;
  // Must equal the first id given out, and that employee must be the head of Management. Both hold
  // only while Management is the first entry in kDepartments.
  constexpr Integer kDirector = 1001;
  for (const TDepartmentPlan& d : kDepartments) {
    Rows.Departments.push_back({d.Id, d.Name, d.Location});
    // Set once the department's head has been added. The head is the first one made, so everyone
    // after it finds a valid manager id here.
    Integer manager = 0;
    for (Integer k = 0; k < d.Staff; ++k) {
      String name = String(kGiven[R.Below(std::size(kGiven))]) + " " + kFamily[R.Below(std::size(kFamily))];
      bool director = d.Id == 80;
      bool head = k == 0;
      const char* job = director ? (head ? "MANAGING DIRECTOR" : d.Job) : head ? "MANAGER" : d.Job;
      // the managing director reports to nobody, department heads and directors to
      // the managing director, everyone else to the head of the department
      Integer mgr = id == kDirector ? 0 : (head || director) ? kDirector : manager;
      // A head gets a fixed 150 percent of the base, with no draw; the others get a random share.
      // The head of Sales earns 2850000 * 150 / 100 = 4275000 cents. The last division and
      // multiplication drop any odd cents.
      Int64 salary = d.SalaryCents * (head ? 150 : R.Between(90, 125)) / 100 / 100 * 100;
      Rows.Employees.push_back({id, name, job, mgr, R.Between(30, 7300), salary, d.Id});
      if (head) manager = id;
      ++id;
    }
  }
}

}  // namespace

// The order of the calls is part of the result: MakeOrders reads the products, and all steps share
// one random stream. A new step placed after the others leaves their rows as they are.
TSampleRows GenerateSampleRows() {
  TSampleRandom r(kSeed);
  TSampleRows rows;
  MakeCustomers(r, rows);
  MakeProducts(r, rows);
  MakeOrders(r, rows);
  MakeStaff(r, rows);
  return rows;
}
