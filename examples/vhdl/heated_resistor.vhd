-- A resistor whose resistance rises with the temperature of the thermal
-- node it heats: the electrical power it takes is the heat it puts into j.
library ieee;
use ieee.electrical_systems.all;
use ieee.thermal_systems.all;

entity heated_resistor is
  generic (r0    : real := 100.0;   -- ohm at t0
           alpha : real := 0.004;   -- 1/K
           t0    : real := 25.0);   -- degC
  port (terminal a, b : electrical;
        terminal j : thermal);
end entity heated_resistor;

architecture electrothermal of heated_resistor is
  quantity v across i through a to b;
  quantity tj across heat through j;   -- heat drawn from j, to the reference
  quantity r : real;
begin
  r == r0 * (1.0 + alpha * (tj - t0));
  v == i * r;
  heat == -v * i;
end architecture electrothermal;
